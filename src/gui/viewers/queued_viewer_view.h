// The viewers' rules run on a worker; this adapter is where their GBK calls become Qt
// calls. Each call is converted on the calling thread and handed to the window's thread
// in order; once the window is gone, calls are dropped.
#pragma once

#include <QPointer>
#include <cstdint>
#include <mutex>

#include "viewers/viewer_view.h"

namespace krv::gui {

class ViewerWindow;

class QueuedViewerView : public ViewerView {
 public:
  explicit QueuedViewerView(ViewerWindow* window);

  // Called by the window as it goes; later calls reach nobody.
  void Detach();
  // Bytes of a download, from the download's progress report.
  void ReportDownload(std::uint64_t done, std::uint64_t total);

  void SetStatusText(std::string_view text) override;
  void SetProgressText(std::string_view text) override;
  void SetDayCountText(std::string_view text) override;
  void SetEntryCountText(std::string_view text) override;
  void SetDayRows(const std::vector<DayRow>& rows) override;
  void SetDayRowState(int row, DayRowState state) override;
  void SelectDayRow(int row) override;
  void SetEntryRows(const std::vector<EntryRow>& rows) override;
  void SetPagingEnabled(bool enabled) override;
  // The rules run on a worker: the window's events run on their own meanwhile.
  void ProcessPendingEvents() override {}

 private:
  template <typename Call>
  void Post(Call call);

  std::mutex mutex_;
  ViewerWindow* window_;
};

}  // namespace krv::gui
