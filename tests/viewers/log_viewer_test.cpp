/*
 * Drives LogViewer against a recording view, a scripted prompter and the fixture's Fetch. Fetch
 * plays the server: it answers the day list, a "same" reply, a new log or an error, and can cancel
 * the shared token on a chosen day. The clock is fixed at 2024-05-03, so the local
 * sys2024-05-03.log file is today's log. Tests cover paging by 30 rows, keyword search and how
 * source fields are named. They also cover which days are listed from the server and from cached
 * tsm files, how downloads, refetches and fetch-all colour the day rows, and that the local source
 * never reaches the fetch.
 */
#include "viewers/log_viewer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/files.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"
#include "viewers/viewer_fakes.h"

namespace krv {
namespace {

using test::LogLine;
using test::ReadRawFile;
using test::WriteDayLog;

constexpr char kServer[] = "10.0.0.5";

struct FetchCall {
  std::string address;
  std::string day;
  std::string old_size;
};

class LogViewerTest : public test::TempDirTest {
 protected:
  // Registers kServer as the only known server and makes sure the log folder exists, so cache
  // files can be written.
  LogViewerTest() {
    SetConfigurationText("<serverlist></serverlist>");
    AddServerRecord(MakeNewServerRecord(kServer, 822, "admin", "secret"));
    CreateFolder(GetLogDir());
  }

  // The server as the fake command layer sees it.
  std::string Fetch(const std::string& address, const std::string& day,
                    const std::string& old_size) {
    // Every call is recorded first, so attempts against an unreachable server still show up in
    // calls_.
    calls_.push_back({address, day, old_size});
    // Cancelling here, inside the request, mimics a user stopping the download of that day.
    if (cancel_ && day == cancel_on_day_) cancel_->Cancel();
    // Unreachable server: the reply carries no <ok> tag.
    if (!reachable_) return "connect failed";
    if (day == "list") return "<ok><loglist>" + loglist_ + "</loglist>";
    if (same_days_.count(day)) return "<ok><type>same</type>";
    const auto log = server_logs_.find(day);
    // An unknown day gets an error reply whose <data> text the viewer puts into its error status,
    // as the failed-download test expects.
    if (log == server_logs_.end()) return "<data>no such log</data>";
    return "<ok><type>new</type><data>" + log->second + "</data>";
  }

  void OpenAndLoad(const std::string& source) {
    viewer_.Open(source);
    viewer_.Load();
  }

  std::vector<std::string> FetchedDays() const {
    std::vector<std::string> days;
    for (const FetchCall& call : calls_) days.push_back(call.day);
    return days;
  }

  // Today is 2024-05-03 for the viewer, which is why the local tests write sys2024-05-03.log.
  test::ScopedClock clock_{2024, 5, 3, 10};
  test::RecordingView view_;
  test::ScriptedPrompter prompter_;
  bool reachable_ = true;
  std::string loglist_;
  std::map<std::string, std::string> server_logs_;
  std::set<std::string> same_days_;
  std::vector<FetchCall> calls_;
  std::string cancel_on_day_;
  std::shared_ptr<CancelToken> cancel_;
  // Declared last so that view_, prompter_ and the fields Fetch reads are built before the viewer
  // takes references to them, since members are initialised in declaration order.
  LogViewer viewer_{
      view_, prompter_,
      [this](const std::string& address, const std::string& day, const std::string& old_size,
             const std::shared_ptr<CancelToken>&) { return Fetch(address, day, old_size); }};
};

// 61 lines that hold the keyword in some letter case, 20 that don't.
std::vector<std::string> MakeKeywordDay() {
  std::vector<std::string> lines;
  const char* const forms[] = {"abc", "ABC", "aBc"};
  for (int i = 1; i <= 81; ++i) {
    const std::string content = i <= 61 ? std::string("找到") + forms[i % 3] + std::to_string(i)
                                        : "other" + std::to_string(i);
    lines.push_back(LogLine("2024-05-03", "09:00:00", "-", "admin", content));
  }
  return lines;
}

TEST_F(LogViewerTest, SixtyOneHitsMakeThreePagesWithTheLastHoldingOneRow) {
  WriteDayLog("sys2024-05-03.log", MakeKeywordDay());
  OpenAndLoad(std::string(kLocalLogSource));
  // Matching ignores case, so all three forms hit: 61 hits at 30 rows a page give 3 pages, the
  // last holding 61 - 60 = 1 row.
  viewer_.Search("ABC");
  EXPECT_EQ(view_.entry_count, "2024-05-03 的日志条数 81,符合条件数 61");
  // The total in the status is the day's 81 lines, not the 61 hits.
  EXPECT_EQ(view_.status(), "页码:1/3,显示第1-30条,总 81 条.");

  viewer_.FollowPageLink(PageLink::Last);
  ASSERT_EQ(view_.entries.size(), 1u);
  // A row's number is its place among the hits.
  EXPECT_EQ(view_.entries[0][0], "61");
  EXPECT_EQ(view_.entries[0][5], "找到ABC61");
  EXPECT_EQ(view_.status(), "页码:3/3,显示第61-61条,总 81 条.");
  EXPECT_TRUE(view_.paging_enabled);
  EXPECT_EQ(view_.progress, "");
}

TEST_F(LogViewerTest, RowNumbersBelowTenGetALeadingZero) {
  WriteDayLog("sys2024-05-03.log", MakeKeywordDay());
  OpenAndLoad(std::string(kLocalLogSource));
  // Numbers are padded to two digits and keep counting across pages, so the second page starts at
  // 31.
  const std::vector<std::string> numbers = view_.Column(0);
  ASSERT_EQ(numbers.size(), 30u);
  EXPECT_EQ(numbers[0], "01");
  EXPECT_EQ(numbers[8], "09");
  EXPECT_EQ(numbers[9], "10");
  viewer_.FollowPageLink(PageLink::Next);
  EXPECT_EQ(view_.entries.front()[0], "31");
}

TEST_F(LogViewerTest, PagingLinksAtTheEndsChangeNothing) {
  WriteDayLog("sys2024-05-03.log", MakeKeywordDay());
  OpenAndLoad(std::string(kLocalLogSource));
  const int updates = view_.entry_updates;
  // Previous and First on page 1, like Next and Last on page 3 further down, must not update the
  // entries.
  viewer_.FollowPageLink(PageLink::Previous);
  viewer_.FollowPageLink(PageLink::First);
  EXPECT_EQ(view_.entry_updates, updates);

  viewer_.FollowPageLink(PageLink::Last);
  EXPECT_EQ(viewer_.page().current(), 3);
  const int after_last = view_.entry_updates;
  viewer_.FollowPageLink(PageLink::Next);
  viewer_.FollowPageLink(PageLink::Last);
  EXPECT_EQ(view_.entry_updates, after_last);
  viewer_.FollowPageLink(PageLink::Previous);
  EXPECT_EQ(viewer_.page().current(), 2);
}

TEST_F(LogViewerTest, ShortLinesHeaderAndHashLinesAreLeftOut) {
  WriteDayLog("sys2024-05-03.log", {"2024-05-03 09:00:00 ip admin", "2024-05-03 09:00:01 svc",
                                    "abc", "2024-05-03 09:00:02 - admin has#hash",
                                    "2024-05-03  09:00:03 cli  root  done more"});
  OpenAndLoad(std::string(kLocalLogSource));
  // The three-field line counts as a line but is not shown; "abc" and "#" are no lines.
  EXPECT_EQ(viewer_.line_count(), 3u);
  ASSERT_EQ(view_.entries.size(), 2u);
  // A four-field line is shown with "-" as detail; in the last line runs of spaces still split
  // fields, and only "done" of "done more" reaches the detail column.
  EXPECT_EQ(view_.entries[0], (EntryRow{"01", "2024-05-03", "09:00:00", "客户端", "admin", "-"}));
  EXPECT_EQ(view_.entries[1],
            (EntryRow{"02", "2024-05-03", "09:00:03", "客户端ui", "root", "done"}));
}

TEST(LogSourceNameTest, NamesTheSourceFieldAndLowersIt) {
  const struct {
    const char* field;
    const char* shown;
  } cases[] = {
      {"svc", "服务端svc"}, {"pass", "服务端"}, {"ui", "服务端ui"},     {"cli", "客户端ui"},
      {"ip", "客户端"},     {"SVC", "svc"},     {"Web服务", "web服务"},
  };
  // Known lowercase fields get a fixed name; anything else, "SVC" included, is only lowered, so
  // the lookup is case-sensitive.
  for (const auto& c : cases) EXPECT_EQ(NameLogSource(c.field), c.shown) << c.field;
}

TEST_F(LogViewerTest, CachedDayIsListedWhenTheServerIsUnreachable) {
  reachable_ = false;
  WriteDayLog("tsm2024-05-01(10.0.0.5).log",
              {LogLine("2024-05-01", "08:00:00", "svc", "root", "x")});
  WriteDayLog("tsm2024-05-02(10.0.0.6).log",
              {LogLine("2024-05-02", "08:00:00", "svc", "root", "y")});
  OpenAndLoad(kServer);
  EXPECT_EQ(view_.Days(), std::vector<std::string>{"2024-05-01"});
  EXPECT_EQ(view_.day_count, "总日志数[1]天");
  EXPECT_EQ(view_.day_rows[0].file_name, "tsm2024-05-01(10.0.0.5).log");
  EXPECT_EQ(view_.day_rows[0].state, DayRowState::Present);
  ASSERT_EQ(view_.entries.size(), 1u);
  EXPECT_EQ(view_.entries[0][3], "服务端svc");
  EXPECT_EQ(view_.selected_day, 0);
  EXPECT_EQ(view_.status(), "处理完毕.");
}

TEST_F(LogViewerTest, BadDaysFromTheServerNeverReachAPath) {
  // Only well-formed calendar dates survive: traversal text, month 13, trailing characters,
  // slashes and plain words are dropped before any request or file name is made.
  loglist_ = "2024-05-02|../../../../tmp/evil|2024-13-01|2024-05-02x|2024/05/01|abcd";
  server_logs_["2024-05-02"] = LogLine("2024-05-02", "08:00:00", "svc", "root", "fine");
  OpenAndLoad(kServer);
  EXPECT_EQ(view_.Days(), std::vector<std::string>{"2024-05-02"});
  EXPECT_EQ(FetchedDays(), (std::vector<std::string>{"list", "2024-05-02"}));
  TextList files;
  ListFolderFiles(files, GetLogDir(), "*");
  EXPECT_EQ(files, TextList{"tsm2024-05-02(10.0.0.5).log"});
}

// "x" is no IPv4 address, so even a matching cache file is not listed and nothing is fetched.
TEST_F(LogViewerTest, AnAddressThatIsNoIPv4NamesNoCacheFile) {
  WriteDayLog("tsm2024-05-01(x).log", {LogLine("2024-05-01", "08:00:00", "svc", "root", "x")});
  viewer_.Open("x");
  viewer_.Load();
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(view_.day_rows.empty());
  EXPECT_EQ(view_.entry_count, "服务器：x 暂无日志.");
}

TEST_F(LogViewerTest, LoadShowsACachedDayAndDownloadsTheMissingOnes) {
  // 2024-05-02 is cached and 2024-05-03 is not, so only the latter is fetched, with old size "0",
  // and stored with CRLF endings.
  loglist_ = "2024-05-02|2024-05-03";
  WriteDayLog("tsm2024-05-02(10.0.0.5).log",
              {LogLine("2024-05-02", "08:00:00", "svc", "root", "old")});
  server_logs_["2024-05-03"] = LogLine("2024-05-03", "09:30:00", "ui", "root", "new") + "\n";
  OpenAndLoad(kServer);

  // Today was not cached when the list was built, so the oldest cached day is shown.
  EXPECT_EQ(viewer_.current_day(), "2024-05-02");
  EXPECT_EQ(view_.Column(5), std::vector<std::string>{"old"});
  EXPECT_EQ(FetchedDays(), (std::vector<std::string>{"list", "2024-05-03"}));
  EXPECT_EQ(calls_.back().old_size, "0");
  EXPECT_EQ(view_.day_rows[1].state, DayRowState::Present);
  EXPECT_EQ(ReadRawFile(GetLogDir() + "tsm2024-05-03(10.0.0.5).log"),
            "2024-05-03 09:30:00 ui root new\r\n");
  EXPECT_EQ(view_.status(), "处理完毕.");
  EXPECT_GE(view_.pending_event_rounds, 1);
}

TEST_F(LogViewerTest, FailedDownloadShowsTheServerTextAndKeepsTheDayGrey) {
  // No server log exists for 2024-05-01, so Fetch answers with the error reply and the row stays
  // Missing.
  loglist_ = "2024-05-01";
  OpenAndLoad(kServer);
  EXPECT_EQ(view_.day_rows[0].state, DayRowState::Missing);
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "获取出错：no such log"),
            view_.statuses.end());
  EXPECT_EQ(view_.entry_count, "请双击左侧日志日期！");
  // DownloadDayLog reports failure as "err:" followed by the server's text.
  EXPECT_EQ(viewer_.DownloadDayLog("2024-05-01", GetLogDir() + "x.log"), "err:no such log");
}

TEST_F(LogViewerTest, SameReplyLeavesTheCacheUntouched) {
  // The old size sent equals the cached byte count, and the "same" reply keeps the file yet still
  // counts as success.
  loglist_ = "2024-05-01";
  WriteDayLog("tsm2024-05-01(10.0.0.5).log",
              {LogLine("2024-05-01", "08:00:00", "svc", "root", "x")});
  const std::string path = GetLogDir() + "tsm2024-05-01(10.0.0.5).log";
  const std::string before = ReadRawFile(path);
  same_days_.insert("2024-05-01");
  OpenAndLoad(kServer);
  viewer_.RefetchDay(0);
  EXPECT_EQ(calls_.back().day, "2024-05-01");
  EXPECT_EQ(calls_.back().old_size, std::to_string(before.size()));
  EXPECT_EQ(ReadRawFile(path), before);
  EXPECT_EQ(view_.status(), "页码:1/1,显示第1-1条,总 1 条.");
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "获取成功！"),
            view_.statuses.end());
}

TEST_F(LogViewerTest, RefetchShowsTheCurrentPageOfTheNewContent) {
  // 70 cached lines make 3 pages (30, 30, 10); the refetched log has 1 line, so page 3 no longer
  // exists.
  loglist_ = "2024-05-01";
  std::vector<std::string> many;
  for (int i = 0; i < 70; ++i) many.push_back(LogLine("2024-05-01", "08:00:00", "svc", "r", "x"));
  WriteDayLog("tsm2024-05-01(10.0.0.5).log", many);
  server_logs_["2024-05-01"] = LogLine("2024-05-01", "08:00:00", "svc", "r", "only") + "\n";
  OpenAndLoad(kServer);
  viewer_.FollowPageLink(PageLink::Last);
  EXPECT_EQ(viewer_.page().current(), 3);
  viewer_.RefetchDay(0);
  // The shorter log has one page: the page follows it rather than showing nothing.
  EXPECT_EQ(viewer_.page().current(), 1);
  EXPECT_EQ(view_.Column(5), std::vector<std::string>{"only"});
  EXPECT_EQ(view_.status(), "页码:1/1,显示第1-1条,总 1 条.");
}

TEST_F(LogViewerTest, ClickOnAMissingDayDownloadsAndShowsIt) {
  // The first load fails for both days; adding the log afterwards lets a click on the grey row
  // fetch it.
  loglist_ = "2024-05-01|2024-05-02";
  OpenAndLoad(kServer);  // neither day can be downloaded yet
  server_logs_["2024-05-01"] = LogLine("2024-05-01", "08:00:00", "pass", "root", "p") + "\n";
  viewer_.ShowDay(0);
  EXPECT_EQ(view_.day_rows[0].state, DayRowState::Present);
  EXPECT_EQ(view_.entries.at(0)[3], "服务端");
  EXPECT_EQ(view_.status(), "页码:1/1,显示第1-1条,总 1 条.");
}

TEST_F(LogViewerTest, FetchAllAsksFirstAndColoursEveryRow) {
  loglist_ = "2024-05-01|2024-05-02";
  OpenAndLoad(kServer);  // neither day can be downloaded yet
  server_logs_["2024-05-02"] = LogLine("2024-05-02", "08:00:00", "svc", "root", "x") + "\n";
  view_.state_changes.clear();
  calls_.clear();

  // The first prompt is declined, so nothing is fetched; the second is accepted and walks both
  // days, each row going to Fetching first.
  prompter_.answers = {false, true};
  viewer_.FetchAllDays();
  EXPECT_TRUE(calls_.empty());
  viewer_.FetchAllDays();
  ASSERT_EQ(prompter_.questions.size(), 2u);
  EXPECT_EQ(prompter_.questions[0].caption, "Korvan");
  EXPECT_EQ(prompter_.questions[0].text,
            "即将从服务器 10.0.0.5 获取所有日志吗？\n\n提醒：该操作可能耗时较长。");
  const std::vector<std::pair<int, DayRowState>> expected{{0, DayRowState::Fetching},
                                                          {0, DayRowState::Missing},
                                                          {1, DayRowState::Fetching},
                                                          {1, DayRowState::Present}};
  // Day 0 has no server log and falls back to Missing; day 1 downloads and turns Present.
  EXPECT_EQ(view_.state_changes, expected);
}

// Closing the window during "获取该服务器所有日志" cancels: the day on its way is
// dropped and no later day is asked for.
TEST_F(LogViewerTest, ACancelledFetchOfAllDaysStopsAtTheDayOnItsWay) {
  loglist_ = "2024-05-01|2024-05-02|2024-05-03";
  OpenAndLoad(kServer);  // the server has none of them yet: three grey rows
  for (const char* day : {"2024-05-01", "2024-05-02", "2024-05-03"}) {
    server_logs_[day] = LogLine(day, "08:00:00", "svc", "root", "x") + "\n";
  }
  DownloadControl control;
  control.cancel = CancelToken::Make();
  viewer_.SetDownloadControl(control);
  // Fetch cancels the token while 2024-05-02 is being asked for, so its row returns to Missing, no
  // file is kept and 2024-05-03 is never requested.
  cancel_on_day_ = "2024-05-02";
  cancel_ = control.cancel;
  view_.state_changes.clear();
  calls_.clear();

  prompter_.answers = {true};
  viewer_.FetchAllDays();
  EXPECT_EQ(FetchedDays(), (std::vector<std::string>{"2024-05-01", "2024-05-02"}));
  const std::vector<std::pair<int, DayRowState>> expected{{0, DayRowState::Fetching},
                                                          {0, DayRowState::Present},
                                                          {1, DayRowState::Fetching},
                                                          {1, DayRowState::Missing}};
  EXPECT_EQ(view_.state_changes, expected);
  EXPECT_FALSE(FileExists(GetLogDir() + "tsm2024-05-02(10.0.0.5).log"));
  EXPECT_EQ(view_.status(), "已取消下载日志[2024-05-02]。");
}

TEST_F(LogViewerTest, LocalSourceNeverAsksAServerNorTouchesItsFiles) {
  WriteDayLog("sys2024-05-03.log", {LogLine("2024-05-03", "08:00:00", "-", "root", "mine")});
  const std::string before = ReadRawFile(GetLogDir() + "sys2024-05-03.log");
  OpenAndLoad(std::string(kLocalLogSource));
  // Refetching a local day ends in an error status with empty text rather than a call to the
  // fetch.
  viewer_.RefetchDay(0);
  EXPECT_EQ(view_.status(), "获取出错：");
  prompter_.answers = {true};
  // Even an accepted fetch-all makes no call for the local source.
  viewer_.FetchAllDays();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(view_.day_rows[0].state, DayRowState::Present);
  EXPECT_EQ(ReadRawFile(GetLogDir() + "sys2024-05-03.log"), before);
}

TEST_F(LogViewerTest, ACacheFileThatCantBeWrittenIsNoSuccess) {
  loglist_ = "2024-05-01";
  OpenAndLoad(kServer);
  server_logs_["2024-05-01"] = "x\n";
  const std::string path = GetLogDir() + "tsm2024-05-01(10.0.0.5).log";
  // A folder at the cache path makes the write fail: the result is "err:" with empty text, and the
  // status names the path that could not be written.
  CreateFolder(path);
  EXPECT_EQ(viewer_.DownloadDayLog("2024-05-01", path), "err:");
  EXPECT_EQ(calls_.back().old_size, "0");
  EXPECT_EQ(view_.status(), "获取出错：无法写入" + path);
}

TEST_F(LogViewerTest, OpenListsTheLocalEntryFirstThenTheServersWithNotes) {
  // Sources list the local entry first and then each server, a note trimmed and added in
  // full-width parentheses; the selection follows the opened address and falls back to the local
  // entry for an empty one.
  AddServerRecord(MakeNewServerRecord("10.0.0.2", 822, "admin", "secret"));
  CIniReader(GetSettingsIniPath()).SetServerNote(kServer, "  web  ");
  viewer_.Open(kServer);
  EXPECT_EQ(viewer_.source_entries(),
            (std::vector<std::string>{" - 本地 - ", "10.0.0.2", "10.0.0.5（web）"}));
  EXPECT_EQ(viewer_.selected_source(), 2);
  viewer_.Open("");
  EXPECT_EQ(viewer_.selected_source(), 0);
  viewer_.Load();
  EXPECT_TRUE(viewer_.is_local());
  // Choosing a shown entry maps it back to the bare address.
  viewer_.SelectSource("10.0.0.5（web）");
  EXPECT_EQ(viewer_.source(), kServer);
}

TEST_F(LogViewerTest, DetailsShowEveryColumnOfTheEntry) {
  WriteDayLog("sys2024-05-03.log", {LogLine("2024-05-03", "08:00:00", "ip", "root", "added")});
  OpenAndLoad(std::string(kLocalLogSource));
  // Details put every column, label and value, into one message, separated by blank lines.
  viewer_.ShowEntryDetails(0);
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].caption, "详细日志（摁下Ctrl+C可复制文字内容）");
  EXPECT_EQ(prompter_.messages[0].icon, PromptIcon::Information);
  EXPECT_EQ(
      prompter_.messages[0].text,
      "序号:01\n\n日期:2024-05-03\n\n时间:08:00:00\n\n来源:客户端\n\n操作:root\n\n详细:added");
}

TEST_F(LogViewerTest, KeywordWithoutHitsReportsNoEntries) {
  WriteDayLog("sys2024-05-03.log", MakeKeywordDay());
  OpenAndLoad(std::string(kLocalLogSource));
  // With no hits the page is empty, yet the count line still names all 81 lines.
  viewer_.Search("nothing-like-this");
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(view_.status(), "无日志记录。");
  EXPECT_EQ(view_.entry_count, "2024-05-03 的日志条数 81,符合条件数 0");
}

TEST_F(LogViewerTest, FolderSelectionNamesAnExistingDayFileOnly) {
  // Day 0 has no cache file and index 7 is out of range; both give an empty path.
  loglist_ = "2024-05-01|2024-05-02";
  WriteDayLog("tsm2024-05-02(10.0.0.5).log", {LogLine("2024-05-02", "08:00:00", "svc", "r", "x")});
  OpenAndLoad(kServer);
  EXPECT_EQ(viewer_.GetFolderSelection(0), "");
  EXPECT_EQ(viewer_.GetFolderSelection(1), GetLogDir() + "tsm2024-05-02(10.0.0.5).log");
  EXPECT_EQ(viewer_.GetFolderSelection(7), "");
}

}  // namespace
}  // namespace krv
