// krvsafe log and krvsafe messages: the log viewer and the message viewer.
#include <ostream>
#include <span>

#include "admin/reply_text.h"
#include "foundation/codec.h"
#include "foundation/datetime.h"
#include "foundation/text.h"
#include "krvsafe/command_context.h"
#include "krvsafe/recording_viewer_view.h"
#include "krvsafe/text_table.h"
#include "storage/local_logs.h"
#include "viewers/log_viewer.h"
#include "viewers/message_viewer.h"

namespace krv::cli {
namespace {

constexpr std::string_view kLocalWord = "local";

// The first failed exchange of a viewer with its server: the viewer itself only shows
// it in its status line, which later steps overwrite.
struct FetchWatch {
  bool failed = false;
  std::string error;
};

FetchLogFunction WatchFetches(FetchWatch& watch) {
  return [&watch, fetch = MakeServerFetchLog()](const std::string& address, const std::string& day,
                                                const std::string& old_size) {
    std::string reply = fetch(address, day, old_size);
    if (!ReplyContainsOk(reply) && !watch.failed) {
      watch.failed = true;
      watch.error = GetReplyErrorText(reply);
    }
    return reply;
  };
}

// The day and the options that only "show" (and "messages") take, checked up front.
bool ReadPage(const CommandContext& context, int& page, int& code) {
  page = 1;
  const std::optional<std::string> text = context.args.Value("--page");
  if (text && !ReadPositiveNumber(*text, page)) {
    code = ReportUsageError(context, "--page takes a page number from 1");
    return false;
  }
  return true;
}

bool CheckDay(const CommandContext& context, const std::string& day, int& code) {
  if (day.empty() || IsValidDayText(day)) return true;
  code = ReportUsageError(context, "DAY is a date as YYYY-MM-DD, not \"" + day + "\"");
  return false;
}

int FindDayRow(const std::vector<DayRow>& rows, const std::string& day) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (TrimBlanks(rows[i].day) == day) return static_cast<int>(i);
  }
  return -1;
}

template <std::size_t N>
void PrintEntries(std::ostream& out, const std::array<ViewerColumn, N>& columns,
                  const std::vector<EntryRow>& rows) {
  std::vector<std::string> header;
  for (const ViewerColumn& column : columns) header.emplace_back(column.name);
  TextTable table(std::move(header));
  for (const EntryRow& row : rows) table.AddRow({row.begin(), row.end()});
  table.Write(out);
}

void PrintDays(std::ostream& out, const RecordingViewerView& view) {
  PrintLine(out, view.day_count());
  TextTable table({"ID", "时间", "file"});
  for (const DayRow& row : view.day_rows()) {
    table.AddRow({row.number, row.day, row.state == DayRowState::Present ? "present" : "missing"});
  }
  table.Write(out);
}

// Follows "后一页" until page is shown; false when the day has fewer pages.
template <typename Viewer>
bool GoToPage(Viewer& viewer, int page) {
  for (int shown = 1; shown < page && viewer.page().current() < viewer.page().count(); ++shown) {
    viewer.FollowPageLink(PageLink::Next);
  }
  return viewer.page().current() == page;
}

int ReportMissingPage(const CommandContext& context, int page, int count) {
  return ReportFailure(context, "there is no page " + std::to_string(page) + " (the day has " +
                                    std::to_string(count) + ")");
}

int FinishWithFetches(const CommandContext& context, const FetchWatch& watch) {
  return watch.failed ? ReportFailure(context, watch.error) : kExitOk;
}

int FetchLogs(CommandContext& context, LogViewer& viewer, RecordingViewerView& view,
              const std::string& day, const FetchWatch& watch) {
  if (day.empty()) {
    viewer.FetchAllDays();
    if (context.prompter.declined()) return kExitRefused;
    PrintDays(context.out, view);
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
  if (result == "ok" || result == "same") {
    context.out << day << ": " << result << "\n";
    return kExitOk;
  }
  return ReportFailure(context, view.status());
}

int ShowLog(CommandContext& context, LogViewer& viewer, RecordingViewerView& view,
            const std::string& day, int page) {
  if (!day.empty()) {
    const int row = FindDayRow(viewer.day_rows(), day);
    if (row < 0) return ReportFailure(context, "no log of " + day);
    viewer.ShowDay(row);
  }
  if (const auto word = context.args.Value("--grep")) {
    viewer.Search(Utf8ToGbk(*word));
  }
  if (!GoToPage(viewer, page)) return ReportMissingPage(context, page, viewer.page().count());
  PrintLine(context.out, view.entry_count());
  PrintEntries(context.out, kLogEntryColumns, view.entry_rows());
  PrintLine(context.out, view.status());
  return kExitOk;
}

}  // namespace

int RunLogCommand(CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  const std::string source = PositionalAt(context, 1);
  const std::string day = PositionalAt(context, 2);
  int code = kExitOk;
  int page = 1;
  if (operation != "days" && operation != "fetch" && operation != "show") {
    return ReportUsageError(context, "unknown operation \"" + operation + "\"");
  }
  if (operation != "show" && (context.args.Has("--page") || context.args.Has("--grep"))) {
    return ReportUsageError(context, "--page and --grep only go with log show");
  }
  if (operation == "days" && !day.empty()) {
    return ReportUsageError(context, "log days takes no DAY");
  }
  if (!CheckDay(context, day, code) || !ReadPage(context, page, code)) return code;
  const bool local = source == kLocalWord;
  if (local && operation == "fetch") {
    return ReportUsageError(context, "only a server's logs can be fetched");
  }
  if (!local && RequireBoundServer(context, source).empty()) return kExitRefused;

  FetchWatch watch;
  RecordingViewerView view;
  LogViewer viewer(view, context.prompter, WatchFetches(watch));
  viewer.Open(local ? std::string(kLocalLogSource) : source);
  viewer.Load();
  if (operation == "fetch") return FetchLogs(context, viewer, view, day, watch);
  if (operation == "days") {
    PrintDays(context.out, view);
  } else {
    code = ShowLog(context, viewer, view, day, page);
    if (code != kExitOk) return code;
  }
  return FinishWithFetches(context, watch);
}

int RunMessagesCommand(CommandContext& context) {
  const std::string day = PositionalAt(context, 1);
  int code = kExitOk;
  int page = 1;
  if (!CheckDay(context, day, code) || !ReadPage(context, page, code)) return code;
  const MessageKind* kind = &kMessageKinds[0];
  if (const auto word = context.args.Value("--kind")) {
    kind = nullptr;
    for (const MessageKind& candidate : kMessageKinds) {
      if (!candidate.code.empty() && candidate.code == "(" + *word + ")") kind = &candidate;
    }
    if (kind == nullptr) return ReportUsageError(context, "--kind is ip, pass, login or onoff");
  }
  const std::string server = RequireBoundServer(context, PositionalAt(context, 0));
  if (server.empty()) return kExitRefused;

  RecordingViewerView view;
  MessageViewer viewer(view, context.prompter);
  viewer.Open(server);
  // Chosen in the server box: the note comes with the entry.
  for (const ServerEntry& entry : viewer.server_entries()) {
    if (entry.address == server) viewer.SelectServer(entry.text);
  }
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
  if (!GoToPage(viewer, page)) return ReportMissingPage(context, page, viewer.page().count());
  PrintLine(context.out, view.entry_count());
  PrintEntries(context.out, kMessageEntryColumns, view.entry_rows());
  PrintLine(context.out, view.status());
  return kExitOk;
}

}  // namespace krv::cli
