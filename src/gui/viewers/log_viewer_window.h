// The log viewer window: the day logs of the client itself or of one bound server,
// downloaded on a worker into the local cache.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "gui/viewers/viewer_window.h"
#include "viewers/log_fetch.h"

class QComboBox;

namespace krv::gui {

struct LogViewerSession;

class LogViewerWindow : public ViewerWindow {
  Q_OBJECT

 public:
  // source_address: the server to show first, or empty for the first entry. Without a
  // fetch function the servers are asked through the command layer.
  explicit LogViewerWindow(const std::string& source_address, QWidget* parent = nullptr,
                           FetchLogFunction fetch = {});
  ~LogViewerWindow() override;

  QComboBox* sourceBox() const { return source_box_; }
  // The day list's menu entries, as a click on them runs them.
  void refetchDay(int model_row);
  void fetchAllDays();
  void showDayOf(int model_row) { showDay(model_row); }

 protected:
  void showDay(int model_row) override;
  void search(const QString& keyword) override;
  void followPageLink(PageLink link) override;
  void showEntryDetails(int row) override;
  void openLogFolder(int model_row) override;
  void reloadDays() override;
  void addDayMenuEntries(QMenu& menu, int model_row) override;
  QString reloadEntryText() const override;

 private:
  // Runs a command of the rules with the cancel flag and the progress of its downloads;
  // a deferred one waits for the running one instead of being dropped.
  void runDownloading(std::function<void(LogViewerSession&)> command, bool deferred = false);

  std::shared_ptr<LogViewerSession> session_;
  QComboBox* source_box_ = nullptr;
};

}  // namespace krv::gui
