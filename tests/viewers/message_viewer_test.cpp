/*
 * Drives MessageViewer against day logs written into a temporary folder and checks what it hands
 * to a RecordingView and a ScriptedPrompter. The fixture registers two servers, gives the first
 * the note "web", and fixes the clock at 2024-05-03. Each test writes logs, calls Open or
 * SelectServer, then SelectKind, Load and Search, and reads back the recorded texts, rows and
 * counters. The cases cover kind and keyword filters, 30-line paging, field splitting, the choice
 * of the shown day, and servers without logs or without an IPv4 address.
 */
#include "viewers/message_viewer.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"
#include "viewers/viewer_fakes.h"

namespace krv {
namespace {

using test::LogLine;
using test::WriteDayLog;

constexpr char kServer[] = "10.0.0.5";
constexpr char kOtherServer[] = "10.0.0.6";

class MessageViewerTest : public test::TempDirTest {
 protected:
  MessageViewerTest() {
    SetConfigurationText("<serverlist></serverlist>");
    // Both servers share port and credentials, so only the address tells them apart in the server
    // list.
    AddServerRecord(MakeNewServerRecord(kServer, 822, "admin", "secret"));
    AddServerRecord(MakeNewServerRecord(kOtherServer, 822, "admin", "secret"));
    CIniReader(GetSettingsIniPath()).SetServerNote(kServer, "web");
    CreateFolder(GetLogDir());
  }

  void OpenAndLoad(const std::string& target) {
    viewer_.Open(target);
    viewer_.Load();
  }

  // Members are built in declaration order, so the clock, view and prompter exist before viewer_
  // takes references to view_ and prompter_.
  test::ScopedClock clock_{2024, 5, 3, 10};
  test::RecordingView view_;
  test::ScriptedPrompter prompter_;
  MessageViewer viewer_{view_, prompter_};
};

TEST_F(MessageViewerTest, KindFilterMatchesTheLowerCasedLine) {
  WriteDayLog("msg2024-05-01(10.0.0.5).log",
              {LogLine("2024-05-01", "10:00:00", "svc", "admin", "授权IP:1.2.3.4"),
               LogLine("2024-05-01", "10:00:01", "svc", "admin", "修改密码"),
               LogLine("2024-05-01", "10:00:02", "svc", "admin", "访问:/admin"),
               LogLine("2024-05-01", "10:00:03", "svc", "admin", "后台防护关闭"),
               LogLine("2024-05-01", "10:00:04", "svc", "admin", "other")});
  // Each kind keeps exactly one of the five lines, and the unrestricted kind keeps all of them,
  // "other" included, with an empty kind code.
  const struct {
    std::string_view kind;
    std::string_view code;
    std::vector<std::string> shown;
  } cases[] = {
      {" - 不限 - ", "", {"授权IP:1.2.3.4", "修改密码", "访问:/admin", "后台防护关闭", "other"}},
      {"添加授权IP", "(ip)", {"授权IP:1.2.3.4"}},
      {"修改WEB认证密码", "(pass)", {"修改密码"}},
      {"成功访问后台", "(login)", {"访问:/admin"}},
      {"防护状态变化", "(onoff)", {"后台防护关闭"}},
  };
  viewer_.Open(kServer);
  for (const auto& c : cases) {
    viewer_.SelectKind(c.kind);
    viewer_.Load();
    EXPECT_EQ(viewer_.kind_code(), c.code);
    EXPECT_EQ(view_.Column(5), c.shown) << c.kind;
  }
}

// 80 lines; every even one is an authorisation and every fourth names "Zone". Filtered
// pages hold 30 matching lines each, and page 2 begins exactly at the 31st match.
TEST_F(MessageViewerTest, FilteredPagesCountMatchingLines) {
  // Page 1 of the "添加授权IP" filter ends at the 30th even line, i = 58, which has no "Zone" because
  // 58 % 4 = 2. Page 2 starts at i = 60, which has it. Unfiltered, the 30th line is i = 29
  // ("other29").
  std::vector<std::string> lines;
  for (int i = 0; i < 80; ++i) {
    const std::string content =
        (i % 2 == 0 ? "ip:10.0.0." : "other") + std::to_string(i) + (i % 4 == 0 ? "Zone" : "");
    lines.push_back(LogLine("2024-05-01", "10:00:00", "svc", "admin", content));
  }
  WriteDayLog("msg2024-05-01(10.0.0.5).log", lines);
  const struct {
    std::string_view kind;
    std::string_view keyword;
    std::size_t hits;
    std::string page1_last;
    std::string page2_first;
    std::string page2_status;
  } cases[] = {
      {"添加授权IP", "", 40, "ip:10.0.0.58", "ip:10.0.0.60Zone",
       "页码:2/2,显示第31-40条,总 80 条."},
      {" - 不限 - ", "zONE", 20, "", "", ""},
      {"添加授权IP", "zone", 20, "", "", ""},
      {" - 不限 - ", "", 80, "other29", "ip:10.0.0.30", "页码:2/3,显示第31-60条,总 80 条."},
  };
  viewer_.Open(kServer);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "/" + std::string(c.keyword));
    viewer_.SelectKind(c.kind);
    viewer_.Load();
    viewer_.Search(c.keyword);
    EXPECT_EQ(viewer_.hit_count(), c.hits);
    EXPECT_EQ(viewer_.page().count(), CountPages(c.hits));
    // The count text always gives the day's 80 lines next to the number that pass the filter.
    EXPECT_EQ(view_.entry_count, "2024-05-01 的消息条数 80,符合条件数 " + std::to_string(c.hits));
    // Thirty or fewer matches fit on one page, so there is nothing to page through.
    if (c.hits <= 30) {
      EXPECT_EQ(view_.entries.size(), c.hits);
      EXPECT_EQ(view_.status(), "页码:1/1,显示第1-" + std::to_string(c.hits) + "条,总 80 条.");
      continue;
    }
    ASSERT_EQ(view_.entries.size(), 30u);
    // Row numbers run on across pages: page 1 ends at "30" and page 2 begins at "31".
    EXPECT_EQ(view_.entries.back()[0], "30");
    EXPECT_EQ(view_.entries.back()[5], c.page1_last);
    viewer_.FollowPageLink(PageLink::Next);
    EXPECT_EQ(view_.entries.front()[0], "31");
    EXPECT_EQ(view_.entries.front()[5], c.page2_first);
    EXPECT_EQ(view_.status(), c.page2_status);
  }
  // The last page ends with the last match and repeats nothing of the one before.
  viewer_.SelectKind("添加授权IP");
  viewer_.Load();
  // With 40 matches the last page holds rows 31 to 40, and row 40 is the 40th even line, i = 78.
  viewer_.FollowPageLink(PageLink::Last);
  EXPECT_EQ(view_.Column(0).back(), "40");
  EXPECT_EQ(view_.entries.back()[5], "ip:10.0.0.78");
  // entry_updates counts SetEntryRows calls, so an unchanged count shows that Next on the last
  // page redrew nothing.
  const int updates = view_.entry_updates;
  viewer_.FollowPageLink(PageLink::Next);
  EXPECT_EQ(view_.entry_updates, updates);
}

TEST_F(MessageViewerTest, FieldsFollowTheSplitOfTwoCharacterPieces) {
  WriteDayLog("msg2024-05-01(10.0.0.5).log",
              {LogLine("2024-05-01", "10:00:00", "svc", "Administrator(10.0.0.5)", "添加 更多"),
               LogLine("2024-05-01", "10:00:01", "svc", "-", "content"),
               LogLine("2024-05-01", "10:00:02", "svc", "-", "x"),
               LogLine("2024-05-01", "10:00:03", "svc", "admin", "has#hash")});
  viewer_.Open(kServer);
  // Selecting through the entry text with its note is what gives the source column the "（web）"
  // suffix.
  viewer_.SelectServer("10.0.0.5（web）");
  viewer_.Load();
  ASSERT_EQ(view_.entries.size(), 2u);
  // The operator loses its parenthesised address, and the details keep only the first
  // space-separated piece of "添加 更多".
  EXPECT_EQ(view_.entries[0],
            (EntryRow{"01", "2024-05-01", "10:00:00", "svc（web）", "Administrator", "添加"}));
  // With "-" as operator, the operator column shows the content and the details column shows "-".
  EXPECT_EQ(view_.entries[1],
            (EntryRow{"02", "2024-05-01", "10:00:01", "svc（web）", "content", "-"}));
  // The "#" line is no line at all; the short one counts but is not shown.
  EXPECT_EQ(viewer_.line_count(), 3u);

  // The prompt text lists the row's six fields, each labelled and separated by a blank line.
  viewer_.ShowEntryDetails(0);
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].caption, "详细消息（摁下Ctrl+C可复制文字内容）");
  EXPECT_EQ(prompter_.messages[0].text,
            "序号:01\n\n日期:2024-05-01\n\n时间:10:00:00\n\n来源:svc（web）\n\n操作:"
            "Administrator\n\n详细:添加");
}

TEST_F(MessageViewerTest, KeywordWithoutMatchesShowsNoPages) {
  std::vector<std::string> lines(40, LogLine("2024-05-01", "10:00:00", "svc", "admin", "Hello"));
  WriteDayLog("msg2024-05-01(10.0.0.5).log", lines);
  OpenAndLoad(kServer);
  viewer_.Search("HELLO");
  // "HELLO" matches "Hello" on every line, and the first page is cut at 30 rows.
  EXPECT_EQ(view_.entries.size(), 30u);
  viewer_.Search("absent");
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(view_.entry_count, "2024-05-01 的消息条数 40,符合条件数 0");
  // With no matches there are zero pages, and the status shows the no-records text rather than a
  // page range.
  EXPECT_EQ(viewer_.page().count(), 0);
  EXPECT_EQ(view_.status(), "无日志记录。");
}

TEST_F(MessageViewerTest, TodayIsShownWhenListedElseTheNewestDay) {
  for (const char* day : {"2024-05-02", "2024-05-03", "2024-05-01"}) {
    WriteDayLog("msg" + std::string(day) + "(10.0.0.5).log",
                {LogLine(day, "10:00:00", "svc", "admin", "x")});
  }
  OpenAndLoad(kServer);
  // Today's file is listed, so it wins over the order in which the files were written.
  EXPECT_EQ(viewer_.current_day(), "2024-05-03");
  // Day rows are sorted oldest first, so today's 2024-05-03 is row 2.
  EXPECT_EQ(view_.selected_day, 2);
  EXPECT_EQ(view_.day_count, "总消息数[3]天");
  // Day row texts carry a leading space.
  EXPECT_EQ(view_.day_rows[0].number, " 1");
  EXPECT_EQ(view_.day_rows[0].day, " 2024-05-01");
  EXPECT_EQ(view_.day_rows[0].file_name, " msg2024-05-01(10.0.0.5).log");

  clock_.Set(2024, 5, 9);
  OpenAndLoad(kServer);  // the shown day's file still exists, so it stays
  EXPECT_EQ(viewer_.current_day(), "2024-05-03");
}

TEST_F(MessageViewerTest, ServerChangeKeepsTheDayUntilAnotherIsClicked) {
  WriteDayLog("msg2024-05-01(10.0.0.5).log",
              {LogLine("2024-05-01", "10:00:00", "svc", "admin", "xx")});
  WriteDayLog("msg2024-05-02(10.0.0.6).log",
              {LogLine("2024-05-02", "10:00:00", "svc", "admin", "yy")});
  OpenAndLoad(kServer);
  EXPECT_EQ(view_.Column(5), std::vector<std::string>{"xx"});

  // The recorded selection is cleared before the server switch, so any later selection comes from
  // the switch.
  view_.selected_day = -1;
  viewer_.SelectServer(kOtherServer);
  viewer_.Load();
  // The day chosen for the first server is kept, even though the second server has no file for it.
  EXPECT_EQ(viewer_.current_day(), "2024-05-01");
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(view_.entry_count, "请双击左侧消息日期！");

  viewer_.ShowDay(0);
  // Clicking a day of the new server loads that server's file.
  EXPECT_EQ(view_.Column(5), std::vector<std::string>{"yy"});
}

TEST_F(MessageViewerTest, ServerWithoutMessageLogsSaysSo) {
  WriteDayLog("msg2024-05-01(10.0.0.5).log", {LogLine("2024-05-01", "10:00:00", "svc", "a", "x")});
  OpenAndLoad(kOtherServer);
  EXPECT_TRUE(view_.day_rows.empty());
  EXPECT_TRUE(view_.entries.empty());
  // A server with no message logs gets an empty day list, this count text and a finished status,
  // with the progress text cleared.
  EXPECT_EQ(view_.entry_count, "暂无消息.");
  EXPECT_EQ(view_.status(), "处理完毕.");
  EXPECT_EQ(view_.progress, "");
}

TEST_F(MessageViewerTest, OpenPicksTheTargetOrTheFirstServer) {
  // An empty target falls back to the first registered server.
  viewer_.Open("");
  EXPECT_EQ(viewer_.server(), kServer);
  EXPECT_EQ(viewer_.selected_server(), 0);
  EXPECT_EQ(viewer_.server_entries().at(0).text, "10.0.0.5（web）");
  EXPECT_EQ(viewer_.server_note(), "");
  viewer_.Open(kOtherServer);
  EXPECT_EQ(viewer_.selected_server(), 1);
}

TEST_F(MessageViewerTest, AnAddressThatIsNoIPv4ReadsNoFile) {
  // A file named after ".." exists, yet ".." is no IPv4 address, so no day is listed and no file
  // is chosen.
  WriteDayLog("msg2024-05-01(..).log", {LogLine("2024-05-01", "10:00:00", "svc", "a", "x")});
  OpenAndLoad("..");
  EXPECT_TRUE(view_.day_rows.empty());
  EXPECT_EQ(viewer_.current_file(), "");
}

}  // namespace
}  // namespace krv
