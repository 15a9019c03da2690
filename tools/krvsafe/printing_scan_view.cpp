#include "krvsafe/printing_scan_view.h"

#include <algorithm>
#include <ostream>

#include "channel/winsock_errors.h"
#include "krvsafe/json_output.h"
#include "krvsafe/text_table.h"
#include "monitor/scan_cycle.h"
#include "monitor/scan_notices.h"
#include "monitor/scan_period.h"

namespace krv::cli {
namespace {

// The columns a state line shows: the hidden note is already part of the address.
constexpr int kShownColumns = kNoteColumn;
// What the scan writes into a row's state while it connects to the server.
constexpr std::string_view kConnectingText = " 连接中..";

}  // namespace

PrintingScanView::PrintingScanView(std::ostream& out, std::ostream& err, bool show_countdown,
                                   bool json)
    : out_(out), err_(err), show_countdown_(show_countdown), json_(json) {}

void PrintingScanView::FillRows() {
  rows_ = ListServerRows();
}

int PrintingScanView::GetRowCount() {
  if (follower_.Refresh()) {
    FillRows();
  }
  return static_cast<int>(rows_.size());
}

std::string PrintingScanView::GetCellText(int row, int column) {
  const std::string* cell = FindCell(row, column);
  return cell != nullptr ? *cell : std::string();
}

void PrintingScanView::SetCellText(int row, int column, std::string_view text) {
  if (std::string* cell = FindCell(row, column)) {
    *cell = text;
  }
  // A state other than the one shown while connecting ends the row's turn.
  if (show_progress_ && scanning_ && column == kStatusColumn && !text.empty() &&
      text != kConnectingText && rows_done_.insert(row).second) {
    err_ << "\rscanned " << rows_done_.size() << "/" << rows_.size() << " servers" << std::flush;
  }
}

// A row or column that does not exist (any more) reads empty and takes no text.
std::string* PrintingScanView::FindCell(int row, int column) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || column < 0 ||
      static_cast<std::size_t>(column) >= ServerListRow().size()) {
    return nullptr;
  }
  return &rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void PrintingScanView::AppendCellColour(const CellColour& entry) {
  if (entry.column == kStatusColumn && entry.colour == kStatusRed) {
    cycle_failed_ = true;
  }
}

void PrintingScanView::ClearCellColours() {}

std::string PrintingScanView::GetStatusText() {
  return status_;
}

void PrintingScanView::SetStatusText(std::string_view text) {
  status_ = text;
  // While the servers are asked the status line only changes to report an error.
  if (scanning_) {
    cycle_failed_ = true;
    PrintRow(err_, AddWinsockReasons(text));
  } else {
    PrintRow(err_, text);
  }
  err_.flush();
}

void PrintingScanView::SetRemainingTime(int milliseconds) {
  remaining_ms_ = milliseconds;
}

void PrintingScanView::StopCountdown() {
  scanning_ = true;
  cycle_failed_ = false;
  notifications_.clear();
  shown_in_popup_ = 0;
}

void PrintingScanView::StartCountdown() {
  scanning_ = false;
  if (!rows_done_.empty()) {
    // Erases the progress line: carriage return, then the erase-line control.
    err_ << "\r\x1b[K" << std::flush;
    rows_done_.clear();
  }
  PrintRows();
  // The pop-up's last showing comes next when some notifications were not shown yet
  // (servers asked at once show them while slower ones are still asked); else the cycle
  // ends here.
  if (shown_in_popup_ == std::min(notifications_.size(), kMaxPopupNotices)) {
    PrintNotifications(shown_in_popup_);
  }
}

void PrintingScanView::ShowNotifications(const std::vector<std::string>& texts) {
  shown_in_popup_ = texts.size();
  if (!scanning_) {
    PrintNotifications(shown_in_popup_);
  }
}

void PrintingScanView::LogNotification(std::string_view text) {
  notifications_.emplace_back(text);
}

void PrintingScanView::PrintRows() {
  if (json_) return;
  std::vector<std::string> header(kServerListHeaders.begin(),
                                  kServerListHeaders.begin() + kShownColumns);
  TextTable table(std::move(header));
  for (const ServerListRow& row : rows_) {
    table.AddRow({row.begin(), row.begin() + kShownColumns});
  }
  table.Write(out_);
}

void PrintingScanView::PrintNotifications(std::size_t shown_in_popup) {
  if (json_) return;
  for (std::size_t i = 0; i < notifications_.size(); ++i) {
    Print(out_, i < shown_in_popup ? "* " : "  ");
    PrintRow(out_, notifications_[i]);
  }
  if (show_countdown_) {
    PrintRow(out_, FormatCountdown(remaining_ms_));
  }
  out_.flush();
}

void PrintingScanView::WriteCycleJson(std::ostream& out) const {
  Json servers = Json::array();
  for (const ServerListRow& row : rows_) {
    servers.push_back({{"id", MakeJsonText(row[kRowNumberColumn])},
                       {"address", MakeJsonText(ReadServerAddress(row[kAddressColumn]))},
                       {"note", MakeJsonText(row[kNoteColumn])},
                       {"state", MakeJsonText(row[kStatusColumn])},
                       {"last_contact", MakeJsonText(row[kLastTimeColumn])},
                       {"version", MakeJsonText(row[kVersionColumn])}});
  }
  Json notifications = Json::array();
  for (std::size_t i = 0; i < notifications_.size(); ++i) {
    notifications.push_back(
        {{"text", MakeJsonText(notifications_[i])}, {"popup", i < shown_in_popup_}});
  }
  WriteJson(out,
            {{"servers", servers}, {"notifications", notifications}, {"failed", cycle_failed_}});
}

}  // namespace krv::cli
