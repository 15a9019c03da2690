// krvsafe log and krvsafe messages: the log viewer and the message viewer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <iomanip>
#include <ostream>
#include <set>
#include <span>

#include "admin/reply_text.h"
#include "foundation/codec.h"
#include "foundation/datetime.h"
#include "foundation/text.h"
#include "krvsafe/command_context.h"
#include "krvsafe/json_output.h"
#include "krvsafe/recording_viewer_view.h"
#include "krvsafe/text_table.h"
#include "storage/local_logs.h"
#include "viewers/log_viewer.h"
#include "viewers/message_viewer.h"

namespace krv::cli {
namespace {

// The source word that selects the local log store (kLocalLogSource) instead of a bound server;
// fetch refuses it.
constexpr std::string_view kLocalWord = "local";

// The first failed exchange of a viewer with its server: the viewer itself only shows
// it in its status line, which later steps overwrite.
struct FetchWatch {
  // Set by the first failed reply only, so error keeps the first server error even when later
  // exchanges fail too.
  bool failed = false;
  std::string error;
};

// "12.3 MB" and the like.
std::string FormatBytes(double bytes) {
  // Divides by 1024 until the value is under 1024 or the unit is GB. For example, 12,900,000 bytes
  // becomes 12597.7 KB and then 12.3 MB. Plain bytes are shown without decimals.
  const char* units[] = {"bytes", "KB", "MB", "GB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(units)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

// Runs the download on a thread of its own and tells, once a second, how long it has
// been running, so a large day never leaves the terminal silent; the line is erased
// when the download ends.
std::string FetchShowingTime(std::ostream& err, const std::function<std::string()>& fetch,
                             const std::string& what) {
  // The fetch runs on a thread of its own while this thread only counts seconds; get() below waits
  // for it and hands back its reply.
  auto running = std::async(std::launch::async, fetch);
  // The first wait is zero, so a fetch that is already done prints nothing. Each later wait lasts
  // a second, so the number printed is roughly the seconds elapsed: 0, 1, 2 and so on.
  for (int seconds = 0;
       running.wait_for(std::chrono::seconds(seconds == 0 ? 0 : 1)) != std::future_status::ready;
       ++seconds) {
    err << "\r" << what << " ... " << seconds << " s" << std::flush;
  }
  // A carriage return plus the erase-to-end-of-line escape wipes the progress line, so the size
  // line that follows starts on a clean line.
  err << "\r\x1b[K" << std::flush;
  return running.get();
}

// Every download of a day is told on standard error, so that nothing is fetched
// silently: while it runs (on a terminal) and once it is done, with its size and rate.
FetchLogFunction WatchFetches(const CommandContext& context, FetchWatch& watch) {
  // Captures context and watch by reference, so both must outlive the returned function.
  // RunLogCommand keeps them on its stack alongside the viewer that holds the function. The server
  // fetch is captured by value.
  return [&context, &watch, fetch = MakeServerFetchLog()](
             const std::string& address, const std::string& day, const std::string& old_size,
             const std::shared_ptr<CancelToken>& cancel) {
    // The "list" request fetches the day listing. It gets no progress line and no size line, but
    // its failure still counts in watch.
    const bool listing = day == "list";
    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    // The progress line uses a carriage return and an escape sequence, so it is only drawn when
    // standard error is a terminal.
    if (!listing && context.host.error_is_terminal) {
      reply = FetchShowingTime(
          context.err, [&] { return fetch(address, day, old_size, cancel); },
          "fetching the log of " + day + " from " + address);
    } else {
      reply = fetch(address, day, old_size, cancel);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Only the first failed exchange is recorded; watch.failed stays true after that.
    if (!ReplyContainsOk(reply) && !watch.failed) {
      watch.failed = true;
      watch.error = GetReplyErrorText(reply);
    }
    if (!listing && ReplyContainsOk(reply)) {
      // The time is floored at 1 ms so the rate never divides by zero. For example, 2,097,152
      // bytes in 0.0 s is reported as 2.0 GB/s.
      const double seconds = std::max(took.count(), 0.001);
      context.err << "fetched the log of " << day << ": " << FormatBytes(reply.size()) << " in "
                  << std::fixed << std::setprecision(1) << took.count() << " s ("
                  << FormatBytes(reply.size() / seconds) << "/s)" << std::endl;
    }
    return reply;
  };
}

// The day and the options that only "show" (and "messages") take, checked up front.
bool ReadPage(const CommandContext& context, int& page, int& code) {
  // The page defaults to 1. On a bad value, code receives the usage-error exit and the caller
  // returns it.
  page = 1;
  const std::optional<std::string> text = context.args.Value("--page");
  if (text && !ReadPositiveNumber(*text, page)) {
    code = ReportUsageError(context, "--page takes a page number from 1");
    return false;
  }
  return true;
}

bool CheckDay(const CommandContext& context, const std::string& day, int& code) {
  // An empty day means no DAY was given, which each caller handles in its own way.
  if (day.empty() || IsValidDayText(day)) return true;
  code = ReportUsageError(context, "DAY is a date as YYYY-MM-DD, not \"" + day + "\"");
  return false;
}

// The kind named by "--kind" (ip, pass, login or onoff), or nullptr.
const MessageKind* FindKind(std::string_view word) {
  for (const MessageKind& candidate : kMessageKinds) {
    // Kind codes are stored in parentheses, so "--kind ip" matches the code "(ip)". Kinds with an
    // empty code can never be named.
    if (!candidate.code.empty() && candidate.code == "(" + std::string(word) + ")") {
      return &candidate;
    }
  }
  return nullptr;
}

int FindDayRow(const std::vector<DayRow>& rows, const std::string& day) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Days in the listing may carry blanks, so each is trimmed before it is compared. The result
    // is the row index, or -1 when no row matches.
    if (TrimBlanks(rows[i].day) == day) return static_cast<int>(i);
  }
  return -1;
}

// Follows "后一页" until page is shown; false when the day has fewer pages.
template <typename Viewer>
bool GoToPage(Viewer& viewer, int page) {
  // Stops once the last page is reached. For example, asking for page 5 of a three-page day takes
  // two Next clicks, leaves current at 3, and returns false.
  for (int shown = 1; shown < page && viewer.page().current() < viewer.page().count(); ++shown) {
    viewer.FollowPageLink(PageLink::Next);
  }
  return viewer.page().current() == page;
}

// The entry rows asked for: one page, or with --all every page (a filtered page
// repeats what later pages hold, so each entry is taken once).
template <typename Viewer>
bool CollectEntries(Viewer& viewer, const RecordingViewerView& view, bool all, int page,
                    std::vector<EntryRow>& rows) {
  if (!all) {
    if (!GoToPage(viewer, page)) return false;
    rows = view.entry_rows();
    return true;
  }
  // Entries are keyed on their first cell, the number, so a row repeated on a later page is kept
  // once.
  std::set<std::string> taken;
  for (int shown = 1;; ++shown) {
    for (const EntryRow& row : view.entry_rows()) {
      if (taken.insert(row[0]).second) rows.push_back(row);
    }
    if (viewer.page().current() >= viewer.page().count()) break;
    viewer.FollowPageLink(PageLink::Next);
    // If Next did not move past the page just read, looping again would read that page forever.
    if (viewer.page().current() <= shown) break;  // the link led nowhere
  }
  return true;
}

template <std::size_t N>
void WriteEntriesJson(const CommandContext& context, const std::array<ViewerColumn, N>& names,
                      std::string_view source, std::string_view day, const PageCursor& page,
                      const std::vector<EntryRow>& rows) {
  // names must cover exactly the cells of EntryRow. kFields supplies the JSON key of each cell by
  // position.
  static_assert(N == std::tuple_size_v<EntryRow>);
  constexpr std::string_view kFields[] = {"number", "date",     "time",
                                          "server", "operator", "details"};
  Json entries = Json::array();
  for (const EntryRow& row : rows) {
    Json entry = Json::object();
    for (std::size_t i = 0; i < names.size(); ++i) entry[kFields[i]] = MakeJsonText(row[i]);
    entries.push_back(std::move(entry));
  }
  Json document = {{"source", MakeJsonText(source)}, {"day", MakeJsonText(day)}};
  // With --all the entries span every page, so only the page count is written.
  if (!context.args.Has("--all")) document["page"] = page.current();
  document["pages"] = page.count();
  document["entries"] = std::move(entries);
  WriteJson(context.out, document);
}

template <std::size_t N>
void PrintEntries(std::ostream& out, const std::array<ViewerColumn, N>& columns,
                  const std::vector<EntryRow>& rows) {
  std::vector<std::string> header;
  for (const ViewerColumn& column : columns) header.emplace_back(column.name);
  TextTable table(std::move(header));
  // AddRow trims, converts from GBK and makes each cell terminal-safe.
  for (const EntryRow& row : rows) table.AddRow({row.begin(), row.end()});
  table.Write(out);
}

void PrintDays(const CommandContext& context, std::string_view source,
               const RecordingViewerView& view) {
  std::ostream& out = context.out;
  // cached is true only for days whose file is present locally.
  if (context.json) {
    Json days = Json::array();
    for (const DayRow& row : view.day_rows()) {
      days.push_back(
          {{"day", MakeJsonText(row.day)}, {"cached", row.state == DayRowState::Present}});
    }
    WriteJson(out, {{"source", MakeJsonText(source)}, {"days", days}});
    return;
  }
  // The viewer's day-count text comes first, as a single row above the table.
  PrintRow(out, view.day_count());
  TextTable table({"ID", "时间", "file"});
  for (const DayRow& row : view.day_rows()) {
    table.AddRow({row.number, row.day, row.state == DayRowState::Present ? "present" : "missing"});
  }
  table.Write(out);
}

int ReportMissingPage(const CommandContext& context, int page, int count) {
  return ReportFailure(context, "there is no page " + std::to_string(page) + " (the day has " +
                                    std::to_string(count) + ")");
}

int FinishWithFetches(const CommandContext& context, const FetchWatch& watch) {
  // A failed download turns the exit into a failure even when output was already printed.
  return watch.failed ? ReportFailure(context, watch.error) : kExitOk;
}

int FetchLogs(CommandContext& context, LogViewer& viewer, RecordingViewerView& view,
              const std::string& source, const std::string& day, const FetchWatch& watch) {
  // No DAY fetches every day. A declined question ends with the refused exit before anything is
  // printed.
  if (day.empty()) {
    viewer.FetchAllDays();
    if (context.prompter.declined()) return kExitRefused;
    PrintDays(context, source, view);
    return FinishWithFetches(context, watch);
  }
  const int row = FindDayRow(viewer.day_rows(), day);
  if (row < 0) {
    return ReportFailure(context, "the server lists no log of " + day);
  }
  // What "重新获取当天日志" downloads: the cached size goes along, so an unchanged day
  // comes back as "same".
  const std::string path = GetLogDir() + TrimBlanks(viewer.day_rows()[row].file_name);
  const std::string result = viewer.DownloadDayLog(day, path);
  // Any result other than "ok" or "same" is a failure, reported with the viewer's status text.
  if (result == "ok" || result == "same") {
    context.out << day << ": " << result << "\n";
    return kExitOk;
  }
  return ReportFailure(context, view.status());
}

// The entries of the shown day: one page, or every page with --all.
template <typename Viewer, std::size_t N>
int PrintDayEntries(CommandContext& context, Viewer& viewer, const RecordingViewerView& view,
                    const std::array<ViewerColumn, N>& columns, std::string_view source, int page) {
  // With --all, the status line is left out, since it describes a single page.
  const bool all = context.args.Has("--all");
  std::vector<EntryRow> rows;
  if (!CollectEntries(viewer, view, all, page, rows)) {
    return ReportMissingPage(context, page, viewer.page().count());
  }
  if (context.json) {
    WriteEntriesJson(context, columns, source, viewer.current_day(), viewer.page(), rows);
    return kExitOk;
  }
  PrintRow(context.out, view.entry_count());
  PrintEntries(context.out, columns, rows);
  if (!all) PrintRow(context.out, view.status());
  return kExitOk;
}

int ShowLog(CommandContext& context, LogViewer& viewer, RecordingViewerView& view,
            const std::string& source, const std::string& day, int page) {
  // Without a DAY, the entries are those of whatever day the viewer showed on loading.
  if (!day.empty()) {
    const int row = FindDayRow(viewer.day_rows(), day);
    if (row < 0) return ReportFailure(context, "no log of " + day);
    viewer.ShowDay(row);
  }
  if (const auto word = context.args.Value("--grep")) {
    // The viewer searches GBK text, so the UTF-8 word from the command line is converted first.
    viewer.Search(Utf8ToGbk(*word));
  }
  return PrintDayEntries(context, viewer, view, kLogEntryColumns, source, page);
}

// --page and --all exclude each other; the page is 1 unless given.
bool ReadPageOptions(const CommandContext& context, int& page, int& code) {
  // Both options given together is a usage error before the page number is even read.
  if (context.args.Has("--page") && context.args.Has("--all")) {
    code = ReportUsageError(context, "--page and --all exclude each other");
    return false;
  }
  return ReadPage(context, page, code);
}

}  // namespace

// Checks the arguments without contacting any server. The positionals are operation, source and
// day.
int CheckLogCommand(const CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  const std::string source = PositionalAt(context, 1);
  const std::string day = PositionalAt(context, 2);
  int code = kExitOk;
  int page = 1;
  if (operation != "days" && operation != "fetch" && operation != "show") {
    return ReportUsageError(context, "unknown operation \"" + operation + "\"");
  }
  // --page, --all and --grep only make sense for show; days and fetch reject them.
  if (operation != "show" &&
      (context.args.Has("--page") || context.args.Has("--grep") || context.args.Has("--all"))) {
    return ReportUsageError(context, "--page, --all and --grep only go with log show");
  }
  if (operation == "fetch" && context.json) {
    return ReportUsageError(context, "--json goes with log days and log show");
  }
  if (operation == "days" && !day.empty()) {
    return ReportUsageError(context, "log days takes no DAY");
  }
  if (!CheckDay(context, day, code) || !ReadPageOptions(context, page, code)) return code;
  if (source == kLocalWord && operation == "fetch") {
    return ReportUsageError(context, "only a server's logs can be fetched");
  }
  return kExitOk;
}

int RunLogCommand(CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  const std::string source = PositionalAt(context, 1);
  const std::string day = PositionalAt(context, 2);
  int code = kExitOk;
  int page = 1;
  // The page is read again here; a bad --page already became a usage error in CheckLogCommand.
  ReadPage(context, page, code);
  const bool local = source == kLocalWord;
  // The local store needs no bound server. For a server source, an empty result from
  // RequireBoundServer ends with the refused exit.
  if (!local && RequireBoundServer(context, source).empty()) return kExitRefused;

  FetchWatch watch;
  RecordingViewerView view;
  // Every download of the viewer passes through WatchFetches. The recording view captures what the
  // viewer shows, which is what gets printed.
  LogViewer viewer(view, context.prompter, WatchFetches(context, watch));
  viewer.Open(local ? std::string(kLocalLogSource) : source);
  viewer.Load();
  // Fetch finishes on its own, including the watch check.
  if (operation == "fetch") return FetchLogs(context, viewer, view, source, day, watch);
  if (operation == "days") {
    PrintDays(context, source, view);
  } else {
    code = ShowLog(context, viewer, view, source, day, page);
    if (code != kExitOk) return code;
  }
  return FinishWithFetches(context, watch);
}

int CheckMessagesCommand(const CommandContext& context) {
  // Here the server is the first positional and DAY the second.
  const std::string day = PositionalAt(context, 1);
  int code = kExitOk;
  int page = 1;
  if (!CheckDay(context, day, code) || !ReadPageOptions(context, page, code)) return code;
  if (const auto word = context.args.Value("--kind"); word && FindKind(*word) == nullptr) {
    return ReportUsageError(context, "--kind is ip, pass, login or onoff");
  }
  return kExitOk;
}

int RunMessagesCommand(CommandContext& context) {
  const std::string day = PositionalAt(context, 1);
  int code = kExitOk;
  int page = 1;
  ReadPage(context, page, code);
  const auto word = context.args.Value("--kind");
  // Without --kind, the first entry of kMessageKinds is used.
  const MessageKind* kind = word ? FindKind(*word) : &kMessageKinds[0];
  const std::string server = RequireBoundServer(context, PositionalAt(context, 0));
  if (server.empty()) return kExitRefused;

  RecordingViewerView view;
  MessageViewer viewer(view, context.prompter);
  viewer.Open(server);
  // Chosen in the server box: the note comes with the entry.
  for (const ServerEntry& entry : viewer.server_entries()) {
    if (entry.address == server) viewer.SelectServer(entry.text);
  }
  // Server and kind are both chosen before Load, so the day listing loaded is the one for that
  // server and kind.
  viewer.SelectKind(kind->entry);
  viewer.Load();
  if (!day.empty()) {
    const int row = FindDayRow(viewer.day_rows(), day);
    if (row < 0) return ReportFailure(context, "no messages of " + day);
    viewer.ShowDay(row);
  }
  if (const auto word = context.args.Value("--grep")) {
    viewer.Search(Utf8ToGbk(*word));
  }
  return PrintDayEntries(context, viewer, view, kMessageEntryColumns, server, page);
}

}  // namespace krv::cli
