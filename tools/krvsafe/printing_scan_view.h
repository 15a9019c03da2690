// The scan's view on a terminal: the rows of the server list as the window fills them,
// the status line as it changes (texts shown while servers are asked are errors, so
// they go to standard error), and after each cycle every server's state line and the
// composed notifications, "*" marking those the pop-up shows.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "krvsafe/configuration_follower.h"
#include "monitor/scan_view.h"
#include "monitor/server_list.h"

namespace krv::cli {

class PrintingScanView : public ScanView {
 public:
  // show_countdown: after each cycle say when the next one begins.
  PrintingScanView(std::ostream& out, std::ostream& err, bool show_countdown);

  // Fills the rows from the binding records.
  void FillRows();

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

 private:
  std::string* FindCell(int row, int column);
  void PrintRows();
  void PrintNotifications(std::size_t shown_in_popup);

  std::ostream& out_;
  std::ostream& err_;
  bool show_countdown_;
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
