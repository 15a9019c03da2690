// The logic of the log viewer window: the day logs of one source, either the client's
// own operation logs or a bound server's daily logs, downloaded into a cache file per
// day and server and read from there. 30 entries per page, filtered by a keyword.
//
// The window's timer 1 becomes a plain call: after Open() and SelectSource() the window
// (or the command-line client) calls Load(). Everything runs on the caller's thread;
// only the exchange with a server blocks.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text.h"
#include "monitor/prompter.h"
#include "viewers/day_lines.h"
#include "viewers/day_log_download.h"
#include "viewers/log_fetch.h"
#include "viewers/viewer_paging.h"
#include "viewers/viewer_view.h"

namespace krv {

// The source entry of the client's own operation logs.
inline constexpr std::string_view kLocalLogSource = " - 本地 - ";
// The caption of the viewer's question.
inline constexpr std::string_view kLogViewerCaption = "Korvan";

inline constexpr std::array<ViewerColumn, 3> kLogDayColumns{{
    {"ID", 28},
    {"时间", 120},
    {"路径", 0},
}};
inline constexpr std::array<ViewerColumn, 6> kLogEntryColumns{{
    {"序号", 45, true},
    {"日期", 80},
    {"时间", 80},
    {"服务器", 120},
    {"操作者", 120},
    {"详细", 150},
}};

// How column "服务器" names the source field of a line, lower-cased for display.
std::string NameLogSource(std::string_view field);

class LogViewer {
 public:
  // Without a fetch function the viewer asks the servers through the command layer.
  LogViewer(ViewerView& view, Prompter& prompter, FetchLogFunction fetch = {});

  // Fills the source entries (sorted, the local one first) and takes viewer_address as
  // the source, selecting its entry or else the first one.
  void Open(std::string_view viewer_address);
  // How downloads report their bytes and learn that they are to stop. A window that
  // runs the viewer's commands on a worker sets it for each; a cancelled download leaves
  // its day as it was and ends the loops over several days.
  void SetDownloadControl(DownloadControl control) { control_ = std::move(control); }
  const std::vector<std::string>& source_entries() const { return source_entries_; }
  int selected_source() const { return selected_source_; }
  // A source entry was chosen (its box text): "address（note）" or an address.
  void SelectSource(std::string_view entry_text);

  // Builds the day list of the source (server list and cached days), shows the current
  // day and downloads the days that are not cached yet.
  void Load();
  // A click on a day row (or "显示当天日志"): downloads it when it is not cached.
  void ShowDay(int row);
  // "重新获取当天日志".
  void RefetchDay(int row);
  // "获取该服务器所有日志", after a yes to the question.
  void FetchAllDays();
  // The two halves of FetchAllDays for a window that asks on its own thread and
  // downloads on a worker.
  std::string MakeFetchAllQuestion() const;
  void FetchAllDaysConfirmed();
  // "检索" and every change of the keyword box.
  void Search(std::string_view keyword_text);
  void FollowPageLink(PageLink link);
  // "日志详细" and a double click on an entry row.
  void ShowEntryDetails(int row);
  // "打开日志目录": the file to select in the file browser, or empty to open the log
  // folder only.
  std::string GetFolderSelection(int row) const;

  // Asks the server for its list of days; only exact YYYY-MM-DD days are kept. Returns
  // the server's error text, empty on success.
  std::string GetLogList(std::set<std::string>& days);
  // Downloads one day into path: "ok", "same", "err:" + the server's text, or empty for
  // an empty day or "list" and for a cancelled download.
  std::string DownloadDayLog(const std::string& day, const std::string& path);

  const std::string& source() const { return source_; }
  bool is_local() const { return local_; }
  const std::string& current_day() const { return current_day_; }
  const std::string& current_file() const { return current_file_; }
  const std::vector<DayRow>& day_rows() const { return day_rows_; }
  const std::vector<EntryRow>& entry_rows() const { return entry_rows_; }
  const PageCursor& page() const { return page_; }
  std::size_t line_count() const { return lines_.size(); }
  std::size_t hit_count() const { return hits_ ? hits_->size() : 0; }

 private:
  bool CanNameCacheFiles() const;
  std::string MakeDayFileName(const std::string& day) const;
  void CollectCachedDays(std::set<std::string>& days) const;
  void TakeRow(const DayRow& row);
  void LoadCurrentDay();
  void ShowPage(int page);
  EntryRow MakeEntryRow(int number, const TextList& fields) const;
  bool HasFile(const DayRow& row) const;
  void DownloadRow(int row);
  void DownloadMissingDays();

  ViewerView& view_;
  Prompter& prompter_;
  FetchLogFunction fetch_;
  DownloadControl control_;
  std::string log_folder_;

  std::vector<std::string> source_entries_;
  int selected_source_ = 0;
  std::string source_;
  bool local_ = false;

  std::vector<DayRow> day_rows_;
  std::vector<std::string> missing_days_;
  std::string current_day_;
  std::string current_file_;

  DayLines lines_;
  std::string keyword_;
  // Built once per day and keyword; every page reads them.
  std::optional<std::vector<std::size_t>> hits_;
  PageCursor page_;
  std::vector<EntryRow> entry_rows_;
};

}  // namespace krv
