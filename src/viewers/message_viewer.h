// The logic of the message viewer window: the notifications the scan cycle stored in
// the local message logs, one file per server and day, 30 lines per page, filtered by
// notification kind and keyword. It reads local files only.
//
// The window's timer 1 becomes a plain call: after Open(), SelectServer() and
// SelectKind() the window (or the command-line client) calls Load().
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/prompter.h"
#include "viewers/day_lines.h"
#include "viewers/viewer_paging.h"
#include "viewers/viewer_sources.h"
#include "viewers/viewer_view.h"

namespace krv {

struct MessageKind {
  std::string_view entry;  // as the box "通知类型：" shows it
  std::string_view code;
  std::string_view marker;  // what a lower-cased line must contain; empty: any line
};

inline constexpr std::array<MessageKind, 5> kMessageKinds{{
    {" - 不限 - ", "", ""},
    {"添加授权IP", "(ip)", "ip:"},
    {"修改WEB认证密码", "(pass)", "密码"},
    {"成功访问后台", "(login)", "访问:"},
    {"防护状态变化", "(onoff)", "后台防护"},
}};

// Both lists of the message viewer draw rows of this height in pixels.
inline constexpr int kMessageListRowHeight = 18;

inline constexpr std::array<ViewerColumn, 3> kMessageDayColumns{{
    {"ID", 28},
    {"时间", 111},
    {"路径", 0},
}};
inline constexpr std::array<ViewerColumn, 6> kMessageEntryColumns{{
    {"序号", 45},
    {"日期", 80},
    {"时间", 80},
    {"服务器", 150},
    {"操作者", 190},
    {"详细", 200},
}};

class MessageViewer {
 public:
  MessageViewer(ViewerView& view, Prompter& prompter);

  // Fills the server entries; the server is viewer_target, or the first bound server
  // when that is empty. The kind is " - 不限 - ".
  void Open(std::string_view viewer_target);
  const std::vector<ServerEntry>& server_entries() const { return server_entries_; }
  int selected_server() const { return selected_server_; }
  // A server entry was chosen (its box text): the note comes with it. A window that
  // reads both boxes whenever either changes calls both selectors before Load().
  void SelectServer(std::string_view entry_text);
  // A kind entry was chosen (its box text).
  void SelectKind(std::string_view kind_text);

  // Lists the server's days and shows the current one.
  void Load();
  // A click on a day row (or "显示当天日志").
  void ShowDay(int row);
  // "检索" and every change of the keyword box.
  void Search(std::string_view keyword_text);
  void FollowPageLink(PageLink link);
  // "日志详细" and a double click on a message row.
  void ShowEntryDetails(int row);
  // "打开日志目录": the file to select in the file browser, or empty to open the log
  // folder only.
  std::string GetFolderSelection(int row) const;

  const std::string& server() const { return server_; }
  const std::string& server_note() const { return server_note_; }
  std::string_view kind_code() const { return kind_.code; }
  const std::string& current_day() const { return current_day_; }
  const std::string& current_file() const { return current_file_; }
  const std::vector<DayRow>& day_rows() const { return day_rows_; }
  const std::vector<EntryRow>& entry_rows() const { return entry_rows_; }
  const PageCursor& page() const { return page_; }
  std::size_t line_count() const { return lines_.size(); }
  std::size_t hit_count() const { return hits_ ? hits_->size() : 0; }

 private:
  std::string MakeDayFileName(const std::string& day) const;
  std::string MakeDayPath(const std::string& day) const;
  std::vector<std::string> ListDays() const;
  void LoadCurrentFile();
  void ShowPage(int page);
  void FindHits();

  ViewerView& view_;
  Prompter& prompter_;
  std::string log_folder_;

  std::vector<ServerEntry> server_entries_;
  int selected_server_ = 0;
  std::string server_;
  std::string server_note_;
  std::string kind_text_;
  MessageKind kind_ = kMessageKinds[0];
  std::string keyword_;

  std::vector<DayRow> day_rows_;
  std::string current_day_;
  std::string current_file_;
  DayLines lines_;
  // The lines that pass the kind and the keyword, built once per day and filter; pages
  // count these, so consecutive pages never repeat a line.
  std::optional<std::vector<std::size_t>> hits_;
  PageCursor page_;
  std::vector<EntryRow> entry_rows_;
};

}  // namespace krv
