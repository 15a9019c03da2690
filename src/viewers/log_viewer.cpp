/*
 * Drives the log viewer. Open or SelectSource picks a source, and Load builds the day rows from
 * the server's list and the cached files, picks and reads the current day, shows its page and then
 * downloads the days not cached yet. Each day lives in a file under the log folder, named from the
 * day and, for a server, its address, so a valid address is needed before any file is named.
 * Reading a day fills lines_, a search fills hits_ once, and ShowPage slices hits_ into pages
 * tracked by page_. Downloads go through fetch_ and control_, and a cancelled control ends the
 * loops over several days.
 */
#include "viewers/log_viewer.h"

#include <algorithm>
#include <utility>

#include "foundation/addresses.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/markup.h"
#include "storage/local_logs.h"
#include "viewers/viewer_sources.h"

namespace krv {
namespace {

constexpr std::string_view kDetailCaption = "详细日志（摁下Ctrl+C可复制文字内容）";
constexpr std::size_t kDayLength = 10;
// Pieces of the server's day list shorter than this drop out of the split.
constexpr int kShortestListedDay = 4;
// Lines that split into fewer fields than this are not shown; a fifth field, when present, becomes
// the detail column.
constexpr std::size_t kFewestFields = 4;

// Only DownloadDayLog's two success answers count; an empty answer (cancelled, empty day or
// "list") and any "err:" answer do not.
bool Succeeded(const std::string& result) {
  return result == "ok" || result == "same";
}

}  // namespace

// Known source fields get a readable name, e.g. "svc" becomes "服务端svc"; any other field is shown
// as it is.
std::string NameLogSource(std::string_view field) {
  std::string name;
  if (field == "svc" || field == "ui") {
    name = "服务端" + std::string(field);
  } else if (field == "pass") {
    name = "服务端";
  } else if (field == "cli") {
    name = "客户端ui";
  } else if (field == "ip") {
    name = "客户端";
  } else {
    name = field;
  }
  return LowerLettersForDisplay(name);
}

LogViewer::LogViewer(ViewerView& view, Prompter& prompter, FetchLogFunction fetch)
    : view_(view),
      prompter_(prompter),
      fetch_(fetch ? std::move(fetch) : MakeServerFetchLog()),
      log_folder_(GetLogDir()) {}

// The entries are rebuilt from the server list on every call. A viewer_address that matches no
// entry's address still becomes the source, with entry 0, the local one, selected.
void LogViewer::Open(std::string_view viewer_address) {
  source_entries_.clear();
  for (ServerEntry& entry : ListServerEntries()) {
    source_entries_.push_back(std::move(entry.text));
  }
  // The box keeps its entries sorted; the local entry begins with a blank, so it leads.
  std::sort(source_entries_.begin(), source_entries_.end());
  source_entries_.insert(source_entries_.begin(), std::string(kLocalLogSource));
  source_ = viewer_address;
  const auto match =
      std::find_if(source_entries_.begin(), source_entries_.end(),
                   [&](const std::string& entry) { return TakeEntryAddress(entry) == source_; });
  selected_source_ =
      match == source_entries_.end() ? 0 : static_cast<int>(match - source_entries_.begin());
  local_ = source_ == kLocalLogSource;
}

// The address is taken even when entry_text is not among the entries; the selected index then
// keeps its earlier value.
void LogViewer::SelectSource(std::string_view entry_text) {
  source_ = TakeEntryAddress(entry_text);
  const auto match = std::find(source_entries_.begin(), source_entries_.end(), entry_text);
  if (match != source_entries_.end()) {
    selected_source_ = static_cast<int>(match - source_entries_.begin());
  }
  local_ = source_ == kLocalLogSource;
}

// A server's address becomes part of its cache file names, so only a well-formed
// address may name one.
bool LogViewer::CanNameCacheFiles() const {
  return local_ || IsValidIPv4(source_);
}

// Local days use "sys<day>.log" and a server's days "tsm<day>(<address>).log", both relative to
// the log folder.
std::string LogViewer::MakeDayFileName(const std::string& day) const {
  if (local_) {
    return "sys" + day + ".log";
  }
  return "tsm" + day + "(" + source_ + ").log";
}

// Adds each cached day of the current source. Names are lower-cased, must start with the prefix
// plus "2" and contain ".log", a "-" and, for a server, "(<address>)"; stripping those parts must
// leave exactly ten characters.
void LogViewer::CollectCachedDays(std::set<std::string>& days) const {
  TextList names;
  ListFolderFiles(names, log_folder_, "log");
  const std::string prefix = local_ ? "sys2" : "tsm2";
  const std::string server_part = local_ ? std::string() : "(" + source_ + ")";
  for (std::string& name : names) {
    ToLowerText(name);
    if (!name.starts_with(prefix) || FindText(name, ".log") == std::string::npos ||
        FindText(name, "-") == std::string::npos ||
        (!local_ && FindText(name, server_part) == std::string::npos)) {
      continue;
    }
    // Every occurrence of the prefix is removed, so "sys<day>.log" gives "<day>" once ".log" is
    // gone too.
    std::string day = RemoveAllText(name, local_ ? "sys" : "tsm");
    day = RemoveAllText(day, ".log");
    if (!local_) {
      day = RemoveAllText(day, server_part);
    }
    if (day.size() == kDayLength) {
      days.insert(std::move(day));
    }
  }
}

void LogViewer::Load() {
  view_.SetStatusText("请稍后...");
  view_.SetProgressText("正在解析日志，请稍后...");
  missing_days_.clear();
  // With no source taken yet, the selected entry supplies it.
  if (source_.empty() && !source_entries_.empty()) {
    source_ = TakeEntryAddress(source_entries_[selected_source_]);
  }
  local_ = source_ == kLocalLogSource;

  std::set<std::string> days;  // ascending: oldest first
  // Without a nameable source the day list stays empty and the viewer reports no logs.
  if (CanNameCacheFiles()) {
    if (!local_) {
      // A server that can't be reached leaves the cached days only.
      GetLogList(days);
    }
    CollectCachedDays(days);
  }

  page_.Reset(0);
  day_rows_.clear();
  const std::string today = GetDateText();
  for (const std::string& day : days) {
    if (day.size() != kDayLength || FindText(day, "-") == std::string::npos) {
      continue;
    }
    // Rows are numbered from 1 in ascending day order; a row without a file starts as Missing and
    // is queued for download.
    DayRow row{std::to_string(day_rows_.size() + 1), day, MakeDayFileName(day)};
    if (!HasFile(row)) {
      row.state = DayRowState::Missing;
      missing_days_.push_back(day);
    }
    // While the chosen file is absent the current day falls back: today's row, then the newest
    // row, then the oldest. LoadCurrentDay rebuilds the path from the day, and if that file is
    // still absent the oldest day is loaded instead.
    if (day == today && !FileExists(current_file_)) {
      TakeRow(row);
    }
    day_rows_.push_back(std::move(row));
  }
  view_.SetDayRows(day_rows_);
  if (!FileExists(current_file_) && !day_rows_.empty()) {
    TakeRow(day_rows_.back());
  }
  view_.SetDayCountText("总日志数[" + std::to_string(day_rows_.size()) + "]天");

  if (!day_rows_.empty()) {
    if (!FileExists(current_file_)) {
      TakeRow(day_rows_.front());
    }
    LoadCurrentDay();
    if (!FileExists(current_file_)) {
      TakeRow(day_rows_.front());
      LoadCurrentDay();
    }
    ShowPage(page_.current());
    for (std::size_t i = 0; i < day_rows_.size(); ++i) {
      if (day_rows_[i].day == current_day_) {
        view_.SelectDayRow(static_cast<int>(i));
        break;
      }
    }
  } else {
    // No days: the entries of the earlier source are cleared so none stay on screen.
    lines_.Clear();
    hits_.reset();
    entry_rows_.clear();
    view_.SetEntryRows(entry_rows_);
    view_.SetStatusText("完毕.");
    view_.SetEntryCountText("服务器：" + source_ + " 暂无日志.");
  }
  view_.SetStatusText("处理完毕.");
  view_.SetProgressText("");

  // Downloads run only after the list and the current day are shown.
  if (!missing_days_.empty()) {
    view_.SetStatusText("正在下载日志...");
    DownloadMissingDays();
    // A cancelled download keeps its word in the status line.
    if (!control_.Cancelled()) {
      view_.SetStatusText("处理完毕.");
    }
  }
}

// A cancelled control returns before asking, leaving days empty. The list is asked with day "list"
// and old size "0"; a reply without "<ok>" returns the text inside <data> as the error, days left
// empty.
std::string LogViewer::GetLogList(std::set<std::string>& days) {
  days.clear();
  if (control_.Cancelled()) {
    return {};
  }
  view_.SetStatusText("获取日志列表..");
  const std::string reply = fetch_(source_, "list", "0", control_.cancel);
  view_.SetStatusText("日志列表完毕");
  if (FindText(reply, "<ok>") == std::string::npos) {
    return GetTagValue(reply, "<data>", "</data>");
  }
  TextList pieces;
  // Pieces of fewer than four characters drop out; the rest must still pass IsValidDayText.
  SplitText(GetTagValue(reply, "<loglist>", "</loglist>"), "|", pieces, true, kShortestListedDay);
  for (std::string& piece : pieces) {
    // A day becomes part of a file name: anything but a real date is dropped here.
    if (IsValidDayText(piece)) {
      days.insert(std::move(piece));
    }
  }
  return {};
}

// Maps FetchDayLogToFile's status to the viewer's answer: Stored gives "ok", Same "same",
// Cancelled empty, Failed and NotAsked "err:" plus the error text. ProcessPendingEvents lets the
// status text appear before the blocking exchange.
std::string LogViewer::DownloadDayLog(const std::string& day, const std::string& path) {
  if (day.empty() || day == "list") {
    return {};
  }
  view_.SetStatusText("正在获取日志[" + day + "]..");
  view_.ProcessPendingEvents();
  const DayLogDownload download = FetchDayLogToFile(fetch_, source_, day, path, control_);
  switch (download.status) {
    case DownloadStatus::Stored:
    case DownloadStatus::Same:
      view_.SetStatusText("日志获取完毕。");
      return download.status == DownloadStatus::Same ? "same" : "ok";
    case DownloadStatus::Cancelled:
      view_.SetStatusText("已取消下载日志[" + day + "]。");
      return {};
    case DownloadStatus::Failed:
    case DownloadStatus::NotAsked:
      break;
  }
  // A copy that could not be written is no success: the day would stay unreadable.
  view_.SetStatusText(download.write_failed ? "获取出错：无法写入" + path
                                            : "获取出错：" + download.error);
  return "err:" + download.error;
}

bool LogViewer::HasFile(const DayRow& row) const {
  return FileExists(log_folder_ + TrimBlanks(row.file_name));
}

void LogViewer::TakeRow(const DayRow& row) {
  current_day_ = TrimBlanks(row.day);
  current_file_ = log_folder_ + TrimBlanks(row.file_name);
}

// Clearing hits_ makes the next ShowPage search the new day afresh. The path is rebuilt from
// current_day_ and is empty when the source can't name files or no day is set; an absent file
// leaves lines_ empty.
void LogViewer::LoadCurrentDay() {
  lines_.Clear();
  hits_.reset();
  current_file_ = CanNameCacheFiles() && !current_day_.empty()
                      ? log_folder_ + MakeDayFileName(current_day_)
                      : std::string();
  if (FileExists(current_file_)) {
    lines_.Load(current_file_);
  }
  view_.SetProgressText("");
}

// ShowPage passes only lines with at least four fields; a missing fifth field shows as "-".
EntryRow LogViewer::MakeEntryRow(int number, const TextList& fields) const {
  return EntryRow{
      FormatRowNumber(number),  fields[0], fields[1],
      NameLogSource(fields[2]), fields[3], fields.size() > 4 ? fields[4] : std::string("-")};
}

// Without a file the page shows only a hint to double-click a day. Otherwise hits_ is built once
// per day and keyword; page 1 or below restarts the cursor with the current count, and a later
// page is clamped to it, e.g. page 5 of 3 shows page 3.
void LogViewer::ShowPage(int page) {
  if (!FileExists(current_file_)) {
    entry_rows_.clear();
    view_.SetEntryRows(entry_rows_);
    view_.SetEntryCountText("请双击左侧日志日期！");
    return;
  }
  view_.SetPagingEnabled(false);
  view_.SetProgressText("检索中,请稍后..");
  if (!hits_) {
    hits_ = lines_.FindLines(keyword_);
  }
  const std::vector<std::size_t>& hits = *hits_;
  // The page count always follows the hits: a day fetched again may have more or fewer.
  page_.SetCount(CountPages(hits.size()));
  if (page <= 1) {
    page_.Reset(page_.count());
  } else {
    page_.SetCurrent(std::min(page, std::max(page_.count(), 1)));
  }
  const int current = page_.current();

  entry_rows_.clear();
  TextList fields;
  // Reading goes on until the page holds kViewerPageSize rows, so lines skipped for too few fields
  // let later hits take their places.
  for (std::size_t i = static_cast<std::size_t>(current - 1) * kViewerPageSize;
       i < hits.size() && entry_rows_.size() < kViewerPageSize; ++i) {
    SplitText(lines_.line(hits[i]), " ", fields, true, 1);
    if (fields.size() < kFewestFields) {
      continue;
    }
    // Rows are numbered on from the page start with 30 per page: page 2's first row gets 0 + 60 -
    // 29 = 31.
    const int number = static_cast<int>(entry_rows_.size()) + current * kViewerPageSize - 29;
    entry_rows_.push_back(MakeEntryRow(number, fields));
  }
  view_.SetEntryRows(entry_rows_);

  view_.SetProgressText("");
  view_.SetStatusText("处理完毕.");
  view_.SetEntryCountText(current_day_ + " 的日志条数 " + std::to_string(lines_.size()) +
                          ",符合条件数 " + std::to_string(hits.size()));
  if (hits.empty()) {
    view_.SetStatusText("无日志记录。");
  } else {
    // With 30 per page, page 2 showing 12 rows reports 31 to 12 + 60 - 30 = 42.
    const int first = current * kViewerPageSize - 29;
    const int last = static_cast<int>(entry_rows_.size()) + current * kViewerPageSize - 30;
    view_.SetStatusText(FormatPageStatus(current, page_.count(), first, last, lines_.size()));
  }
  view_.SetPagingEnabled(true);
  page_.MarkShown(current);
}

// Out-of-range rows are ignored. Only a server's day without a cached file is downloaded first;
// local days are read as they are.
void LogViewer::ShowDay(int row) {
  if (row < 0 || row >= static_cast<int>(day_rows_.size())) {
    return;
  }
  TakeRow(day_rows_[row]);
  if (!local_ && !FileExists(current_file_) &&
      Succeeded(DownloadDayLog(current_day_, current_file_))) {
    day_rows_[row].state = DayRowState::Present;
    view_.SetDayRowState(row, DayRowState::Present);
  }
  LoadCurrentDay();
  ShowPage(1);
}

// Downloads the day again even when cached, and "same" counts as success. On failure or cancel
// nothing else changes; on success the day becomes current and its current page is shown again,
// clamped to the new count.
void LogViewer::RefetchDay(int row) {
  if (row < 0 || row >= static_cast<int>(day_rows_.size())) {
    return;
  }
  const std::string day = TrimBlanks(day_rows_[row].day);
  const std::string path = log_folder_ + TrimBlanks(day_rows_[row].file_name);
  if (!Succeeded(DownloadDayLog(day, path))) {
    return;
  }
  view_.SetStatusText("获取成功！");
  day_rows_[row].state = DayRowState::Present;
  view_.SetDayRowState(row, DayRowState::Present);
  TakeRow(day_rows_[row]);
  LoadCurrentDay();
  ShowPage(page_.current());
}

// After a download the row shows whether its file exists: a failed request leaves an
// earlier cached copy (or a local log) in place, and the row stays white for it.
void LogViewer::DownloadRow(int row) {
  // row is not range-checked here; both callers loop only over indexes within day_rows_.
  DayRow& day_row = day_rows_[row];
  const std::string result =
      DownloadDayLog(TrimBlanks(day_row.day), log_folder_ + TrimBlanks(day_row.file_name));
  day_row.state =
      Succeeded(result) || HasFile(day_row) ? DayRowState::Present : DayRowState::Missing;
  view_.SetDayRowState(row, day_row.state);
}

std::string LogViewer::MakeFetchAllQuestion() const {
  return "即将从服务器 " + source_ + " 获取所有日志吗？\n\n提醒：该操作可能耗时较长。";
}

// Only a yes starts the downloads; a no changes nothing.
void LogViewer::FetchAllDays() {
  if (prompter_.AskYesNo(kLogViewerCaption, MakeFetchAllQuestion())) {
    FetchAllDaysConfirmed();
  }
}

void LogViewer::FetchAllDaysConfirmed() {
  // Each row is marked Fetching before its download so the view shows the day in progress; the
  // cancel check stops the loop between days.
  for (int row = 0; row < static_cast<int>(day_rows_.size()) && !control_.Cancelled(); ++row) {
    day_rows_[row].state = DayRowState::Fetching;
    view_.SetDayRowState(row, DayRowState::Fetching);
    DownloadRow(row);
  }
}

void LogViewer::DownloadMissingDays() {
  for (int row = 0; row < static_cast<int>(day_rows_.size()) && !control_.Cancelled(); ++row) {
    // Only the days Load found without a file are downloaded, in ascending day order.
    if (std::find(missing_days_.begin(), missing_days_.end(), day_rows_[row].day) !=
        missing_days_.end()) {
      DownloadRow(row);
    }
  }
}

// The keyword is kept lower-cased, and dropping hits_ makes ShowPage search again from page 1.
void LogViewer::Search(std::string_view keyword_text) {
  keyword_ = keyword_text;
  ToLowerText(keyword_);
  hits_.reset();
  ShowPage(1);
}

void LogViewer::FollowPageLink(PageLink link) {
  // Only a link the cursor can follow redraws the page.
  if (page_.Follow(link)) {
    ShowPage(page_.current());
  }
}

void LogViewer::ShowEntryDetails(int row) {
  if (row < 0 || row >= static_cast<int>(entry_rows_.size())) {
    return;
  }
  prompter_.ShowMessage(kDetailCaption, PromptIcon::Information,
                        MakeEntryDetailText(entry_rows_[row]));
}

// An empty result, for a row out of range or an absent file, means the folder is opened without a
// selection.
std::string LogViewer::GetFolderSelection(int row) const {
  if (row < 0 || row >= static_cast<int>(day_rows_.size())) {
    return {};
  }
  const std::string path = log_folder_ + TrimBlanks(day_rows_[row].file_name);
  return FileExists(path) ? path : std::string();
}

}  // namespace krv
