// The scan's view on a terminal: the rows of the server list as the window fills them,
// the status line as it changes (on standard error: texts shown while servers are
// asked are errors, the others tell the state), and after each cycle every server's
// state line and the composed notifications, "*" marking those the pop-up shows. In
// the JSON form the cycle is kept for WriteCycleJson instead of printed.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "krvsafe/configuration_follower.h"
#include "monitor/scan_view.h"
#include "monitor/server_list.h"

namespace krv::cli {

class PrintingScanView : public ScanView {
 public:
  // show_countdown: after each cycle say when the next one begins.
  PrintingScanView(std::ostream& out, std::ostream& err, bool show_countdown, bool json = false);

  // Fills the rows from the binding records.
  void FillRows();
  // On a terminal: how many servers of the cycle are done, on one line of standard
  // error that is cleared when the cycle ends.
  void ShowProgress(bool show) { show_progress_ = show; }

  // Read once per cycle: the rows are filled again first when the configuration file
  // has changed since.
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
  void LogNotification(std::string_view text) override;

  // A server of the last cycle could not be scanned: a red state, or an error in the
  // status line while the servers were asked.
  bool cycle_failed() const { return cycle_failed_; }

  // The last cycle as one JSON document: each server's row, the notifications and
  // whether the cycle failed.
  void WriteCycleJson(std::ostream& out) const;

 private:
  std::string* FindCell(int row, int column);
  void PrintRows();
  void PrintNotifications(std::size_t shown_in_popup);

  std::ostream& out_;
  std::ostream& err_;
  bool show_countdown_;
  bool json_;
  bool show_progress_ = false;
  std::set<int> rows_done_;
  ConfigurationFollower follower_;
  std::vector<ServerListRow> rows_;
  std::string status_;
  int remaining_ms_ = 0;
  bool scanning_ = false;
  bool cycle_failed_ = false;
  std::vector<std::string> notifications_;
  std::size_t shown_in_popup_ = 0;  // of the cycle so far
};

}  // namespace krv::cli
