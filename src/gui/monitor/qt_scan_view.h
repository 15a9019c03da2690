// The scan worker's view of the main window. The worker calls it on its own thread:
// reads come from a copy of the list kept under a lock, and every change is handed to
// the window thread in the order it was made (queued calls), where it reaches the list,
// the status line and the countdown. Nothing here waits for the window thread, so the
// window may stop the worker at any moment.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gui/monitor/server_list_model.h"
#include "monitor/scan_view.h"

namespace krv::gui {

class QtScanView : public QObject, public ScanView {
  Q_OBJECT
 public:
  // Make it on the window thread; model and status line belong to the same window.
  QtScanView(ServerListModel& model, QLabel& status_line, QObject* parent = nullptr);

  // The window filled its list (window thread only).
  void SetRows(std::vector<ServerListRow> rows);

  int GetRowCount() override;
  std::string GetCellText(int row, int column) override;
  void SetCellText(int row, int column, std::string_view text) override;
  void AppendCellColour(const CellColour& entry) override;
  void ClearCellColours() override;
  std::string GetStatusText() override;
  void SetStatusText(std::string_view text) override;
  void SetRemainingTime(int milliseconds) override;
  void StartCountdown() override;
  void StopCountdown() override;
  void ShowNotifications(const std::vector<std::string>& texts) override;

  bool IsCountdownRunning() const { return countdown_.isActive(); }
  int RemainingTime() const { return remaining_ms_; }

 signals:
  // On the window thread: the new notification texts of a cycle (GBK, at most four).
  void notificationsArrived(const std::vector<std::string>& texts);

 private:
  // Runs change on the window thread: at once there, queued in order from elsewhere.
  void OnWindowThread(std::function<void()> change);
  void ShowCountdownTick();

  ServerListModel& model_;
  QPointer<QLabel> status_line_;
  QTimer countdown_;
  std::atomic<int> remaining_ms_{0};

  std::mutex mutex_;  // guards the copies below
  std::vector<ServerListRow> rows_;
  std::string status_text_;
};

}  // namespace krv::gui
