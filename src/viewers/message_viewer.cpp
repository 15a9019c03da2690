/*
 * Drives the message viewer: one server's message logs, kept in the log folder as one
 * "msg<day>(<address>).log" file per day and only read from there. Open picks the server and the
 * first kind, SelectServer and SelectKind change them, and Load lists the cached days, keeps or
 * picks the current day, reads its file and shows page 1. Hits are the lines that pass both the
 * kind's marker and the lowered keyword; FindHits builds them once and ShowPage slices them into
 * pages of kViewerPageSize.
 */
#include "viewers/message_viewer.h"

#include <algorithm>
#include <set>

#include "foundation/addresses.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/text.h"
#include "storage/local_logs.h"

namespace krv {
namespace {

constexpr std::string_view kDetailCaption = "详细消息（摁下Ctrl+C可复制文字内容）";
constexpr std::size_t kDayLength = 10;
constexpr std::size_t kFewestFields = 4;
// The message lines are split with this minimum piece length, so one-character fields
// (an operator "-") drop out and the later fields move forward.
constexpr int kShortestField = 2;

}  // namespace

MessageViewer::MessageViewer(ViewerView& view, Prompter& prompter)
    : view_(view), prompter_(prompter), log_folder_(GetLogDir()) {}

// An empty target falls back to the first entry's address, and a target matching no entry leaves
// entry 0 selected. The note is cleared, so rows show none until SelectServer takes one.
void MessageViewer::Open(std::string_view viewer_target) {
  server_entries_ = ListServerEntries();
  server_ = viewer_target;
  if (server_.empty() && !server_entries_.empty()) {
    server_ = server_entries_.front().address;
  }
  const auto match =
      std::find_if(server_entries_.begin(), server_entries_.end(),
                   [&](const ServerEntry& entry) { return entry.address == server_; });
  selected_server_ =
      match == server_entries_.end() ? 0 : static_cast<int>(match - server_entries_.begin());
  server_note_.clear();
  SelectKind(kMessageKinds[0].entry);
}

// An entry text not in the list still sets the server and note, and the selected index keeps its
// old value.
void MessageViewer::SelectServer(std::string_view entry_text) {
  server_ = TakeEntryAddress(entry_text);
  server_note_ = TakeEntryNote(entry_text);
  const auto match =
      std::find_if(server_entries_.begin(), server_entries_.end(),
                   [&](const ServerEntry& entry) { return entry.text == entry_text; });
  if (match != server_entries_.end()) {
    selected_server_ = static_cast<int>(match - server_entries_.begin());
  }
}

// Only stores the text; Load turns it into a kind.
void MessageViewer::SelectKind(std::string_view kind_text) {
  kind_text_ = kind_text;
}

// Only a well-formed address names a file: it becomes part of the path.
std::string MessageViewer::MakeDayFileName(const std::string& day) const {
  if (!IsValidIPv4(server_) || day.empty()) {
    return {};
  }
  return "msg" + day + "(" + server_ + ").log";
}

// Empty when the address or the day can't name a file.
std::string MessageViewer::MakeDayPath(const std::string& day) const {
  const std::string name = MakeDayFileName(day);
  return name.empty() ? std::string() : log_folder_ + name;
}

// The same name checks as the log viewer's cached days, for the "msg" prefix; an invalid address
// gives no days.
std::vector<std::string> MessageViewer::ListDays() const {
  std::set<std::string> days;  // ascending: oldest first
  if (!IsValidIPv4(server_)) {
    return {};
  }
  TextList names;
  ListFolderFiles(names, log_folder_, "log");
  const std::string server_part = "(" + server_ + ")";
  for (std::string& name : names) {
    ToLowerText(name);
    if (!name.starts_with("msg2") || FindText(name, ".log") == std::string::npos ||
        FindText(name, "-") == std::string::npos ||
        FindText(name, server_part) == std::string::npos) {
      continue;
    }
    std::string day = RemoveAllText(RemoveAllText(RemoveAllText(name, "msg"), ".log"), server_part);
    if (day.size() == kDayLength) {
      days.insert(std::move(day));
    }
  }
  return {days.begin(), days.end()};
}

void MessageViewer::Load() {
  view_.SetStatusText("请稍后...");
  view_.SetProgressText("正在解析消息日志，请稍后...");
  kind_ = kMessageKinds[0];
  // The first kind whose entry text occurs in kind_text_ wins; with no match the first kind stays.
  for (const MessageKind& kind : kMessageKinds) {
    if (FindText(kind_text_, kind.entry) != std::string::npos) {
      kind_ = kind;
      break;
    }
  }

  hits_.reset();
  const std::vector<std::string> days = ListDays();
  day_rows_.clear();
  for (const std::string& day : days) {
    // Row fields get a leading blank, which ShowDay and GetFolderSelection trim; the file check
    // uses the unpadded path.
    DayRow row{" " + std::to_string(day_rows_.size() + 1), " " + day, " " + MakeDayFileName(day)};
    if (!FileExists(MakeDayPath(day))) {
      row.state = DayRowState::Missing;
    }
    day_rows_.push_back(std::move(row));
  }
  // The day shown stays while its file exists, also across a change of server.
  if (!FileExists(current_file_) && !days.empty()) {
    const std::string today = GetDateText();
    // Otherwise today is shown when listed, else the newest day, since days ascend.
    current_day_ = std::find(days.begin(), days.end(), today) != days.end() ? today : days.back();
  }
  // The path is rebuilt for the current server, so a kept day reads the new server's file.
  current_file_ = MakeDayPath(current_day_);
  view_.SetDayRows(day_rows_);
  view_.SetDayCountText("总消息数[" + std::to_string(day_rows_.size()) + "]天");

  if (!days.empty()) {
    page_.Reset(0);
    LoadCurrentFile();
    ShowPage(1);
    // Rows were built in the order of days, so a day's index is its row.
    const auto current = std::find(days.begin(), days.end(), current_day_);
    if (current != days.end()) {
      view_.SelectDayRow(static_cast<int>(current - days.begin()));
    }
  } else {
    lines_.Clear();
    hits_.reset();
    entry_rows_.clear();
    view_.SetEntryRows(entry_rows_);
    view_.SetStatusText("处理完毕.");
    view_.SetEntryCountText("暂无消息.");
    view_.SetProgressText("");
  }
}

void MessageViewer::LoadCurrentFile() {
  current_file_ = MakeDayPath(current_day_);
  lines_.Clear();
  hits_.reset();
  if (FileExists(current_file_)) {
    lines_.Load(current_file_);
  }
  view_.SetProgressText("");
}

void MessageViewer::ShowDay(int row) {
  if (row < 0 || row >= static_cast<int>(day_rows_.size())) {
    return;
  }
  current_day_ = TrimBlanks(day_rows_[row].day);
  LoadCurrentFile();
  ShowPage(1);
}

// The rarer of the two filters runs over the whole text first; the other only looks at
// the lines the first one kept.
void MessageViewer::FindHits() {
  // With a keyword, the keyword search runs first and the kind's marker filters its result;
  // without one the marker alone is searched and no second filter runs.
  const bool keyword_first = !keyword_.empty();
  std::vector<std::size_t> found = lines_.FindLines(keyword_first ? keyword_ : kind_.marker);
  const std::string_view second =
      keyword_first ? std::string_view(kind_.marker) : std::string_view();
  // An empty marker with a keyword keeps every keyword line.
  if (!second.empty()) {
    std::erase_if(found, [&](std::size_t line) { return !lines_.LineContains(line, second); });
  }
  hits_ = std::move(found);
}

// Pages count the lines that pass the kind and the keyword, as the log viewer's hits
// do: page p shows hits (p - 1) * 30 onwards.
void MessageViewer::ShowPage(int page) {
  if (!FileExists(current_file_)) {
    entry_rows_.clear();
    view_.SetEntryRows(entry_rows_);
    view_.SetEntryCountText("请双击左侧消息日期！");
    return;
  }
  view_.SetPagingEnabled(false);
  view_.SetProgressText("检索中,请稍后..");
  if (!hits_) {
    FindHits();
  }
  const std::vector<std::size_t>& hits = *hits_;
  // Page 1 or below restarts the cursor with the new count; a later page is clamped to it.
  page_.SetCount(CountPages(hits.size()));
  if (page <= 1) {
    page_.Reset(page_.count());
  } else {
    page_.SetCurrent(std::min(page, std::max(page_.count(), 1)));
  }
  const int current = page_.current();

  entry_rows_.clear();
  TextList pieces;
  const std::size_t first_hit = static_cast<std::size_t>(current - 1) * kViewerPageSize;
  // At most kViewerPageSize hits are read from the page start, so lines with too few fields leave
  // the page shorter rather than pulling in later hits.
  for (std::size_t i = first_hit; i < hits.size() && i < first_hit + kViewerPageSize; ++i) {
    SplitText(lines_.line(hits[i]), " ", pieces, true, kShortestField);
    if (pieces.size() < kFewestFields) {
      continue;
    }
    // Numbers count hits from the page start: with 30 per page, page 2's first row is 31.
    const int number = static_cast<int>(first_hit + entry_rows_.size()) + 1;
    std::string source = pieces[2];
    // The server column carries the note from SelectServer in full-width parentheses.
    if (!server_note_.empty()) {
      source += "（" + server_note_ + "）";
    }
    // The fourth piece is cut before its first "(", and a missing fifth piece shows as "-".
    entry_rows_.push_back(EntryRow{FormatRowNumber(number), pieces[0], pieces[1], source,
                                   TextBefore(pieces[3], "("),
                                   pieces.size() > 4 ? pieces[4] : std::string("-")});
  }
  view_.SetEntryRows(entry_rows_);

  view_.SetProgressText("");
  view_.SetStatusText("处理完毕.");
  view_.SetEntryCountText(current_day_ + " 的消息条数 " + std::to_string(lines_.size()) +
                          ",符合条件数 " + std::to_string(hits.size()));
  if (hits.empty()) {
    view_.SetStatusText("无日志记录。");
  } else {
    // Reports the hits on the page, e.g. 31 to 42 for 12 rows on page 2.
    const int first = static_cast<int>(first_hit) + 1;
    const int last = static_cast<int>(first_hit + entry_rows_.size());
    view_.SetStatusText(FormatPageStatus(current, page_.count(), first, last, lines_.size()));
  }
  view_.SetPagingEnabled(true);
  page_.MarkShown(current);
}

void MessageViewer::Search(std::string_view keyword_text) {
  keyword_ = keyword_text;
  ToLowerText(keyword_);
  hits_.reset();
  ShowPage(1);
}

void MessageViewer::FollowPageLink(PageLink link) {
  if (page_.Follow(link)) {
    ShowPage(page_.current());
  }
}

void MessageViewer::ShowEntryDetails(int row) {
  if (row < 0 || row >= static_cast<int>(entry_rows_.size())) {
    return;
  }
  prompter_.ShowMessage(kDetailCaption, PromptIcon::Information,
                        MakeEntryDetailText(entry_rows_[row]));
}

// Empty when the row is out of range or its file is absent.
std::string MessageViewer::GetFolderSelection(int row) const {
  if (row < 0 || row >= static_cast<int>(day_rows_.size())) {
    return {};
  }
  const std::string path = log_folder_ + TrimBlanks(day_rows_[row].file_name);
  return FileExists(path) ? path : std::string();
}

}  // namespace krv
