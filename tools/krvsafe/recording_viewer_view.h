// The viewers' view on a terminal: it keeps what the window would show, and the
// subcommand prints the parts it was asked for once the viewer is done.
#pragma once

#include <string>
#include <vector>

#include "viewers/viewer_view.h"

namespace krv::cli {

class RecordingViewerView : public ViewerView {
 public:
  void SetStatusText(std::string_view text) override { status_ = text; }
  void SetProgressText(std::string_view) override {}
  void SetDayCountText(std::string_view text) override { day_count_ = text; }
  void SetEntryCountText(std::string_view text) override { entry_count_ = text; }
  void SetDayRows(const std::vector<DayRow>& rows) override { day_rows_ = rows; }
  void SetDayRowState(int row, DayRowState state) override;
  void SelectDayRow(int) override {}
  void SetEntryRows(const std::vector<EntryRow>& rows) override { entry_rows_ = rows; }
  void SetPagingEnabled(bool) override {}
  void ProcessPendingEvents() override {}

  const std::string& status() const { return status_; }
  const std::string& day_count() const { return day_count_; }
  const std::string& entry_count() const { return entry_count_; }
  const std::vector<DayRow>& day_rows() const { return day_rows_; }
  const std::vector<EntryRow>& entry_rows() const { return entry_rows_; }

 private:
  std::string status_;
  std::string day_count_;
  std::string entry_count_;
  std::vector<DayRow> day_rows_;
  std::vector<EntryRow> entry_rows_;
};

}  // namespace krv::cli
