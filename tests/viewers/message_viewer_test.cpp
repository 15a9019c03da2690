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
    AddServerRecord(MakeNewServerRecord(kServer, 822, "admin", "secret"));
    AddServerRecord(MakeNewServerRecord(kOtherServer, 822, "admin", "secret"));
    CIniReader(GetSettingsIniPath()).SetServerNote(kServer, "web");
    CreateFolder(GetLogDir());
  }

  void OpenAndLoad(const std::string& target) {
    viewer_.Open(target);
    viewer_.Load();
  }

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

TEST_F(MessageViewerTest, PagesCountRawLinesAndCollectMatchesFromTheirStart) {
  std::vector<std::string> lines;
  for (int i = 0; i < 45; ++i) {
    const bool added = i < 5 || (i >= 35 && i < 40);
    lines.push_back(LogLine("2024-05-01", "10:00:00", "svc", "admin",
                            (added ? "ip:10.0.0." : "other") + std::to_string(i)));
  }
  WriteDayLog("msg2024-05-01(10.0.0.5).log", lines);
  viewer_.Open(kServer);
  viewer_.SelectKind("添加授权IP");
  viewer_.Load();
  EXPECT_EQ(view_.entries.size(), 10u);
  EXPECT_EQ(view_.entries.back()[0], "10");
  EXPECT_EQ(view_.entry_count, "2024-05-01 的消息条数 45,符合条件数 10");
  EXPECT_EQ(view_.status(), "页码:1/2,显示第1-10条,总 45 条.");

  viewer_.FollowPageLink(PageLink::Next);
  EXPECT_EQ(view_.Column(0), (std::vector<std::string>{"31", "32", "33", "34", "35"}));
  EXPECT_EQ(view_.entries.front()[5], "ip:10.0.0.35");
  EXPECT_EQ(view_.status(), "页码:2/2,显示第31-35条,总 45 条.");
  const int updates = view_.entry_updates;
  viewer_.FollowPageLink(PageLink::Last);
  EXPECT_EQ(view_.entry_updates, updates);
}

TEST_F(MessageViewerTest, FieldsFollowTheSplitOfTwoCharacterPieces) {
  WriteDayLog("msg2024-05-01(10.0.0.5).log",
              {LogLine("2024-05-01", "10:00:00", "svc", "Administrator(10.0.0.5)", "添加 更多"),
               LogLine("2024-05-01", "10:00:01", "svc", "-", "content"),
               LogLine("2024-05-01", "10:00:02", "svc", "-", "x"),
               LogLine("2024-05-01", "10:00:03", "svc", "admin", "has#hash")});
  viewer_.Open(kServer);
  viewer_.SelectServer("10.0.0.5（web）");
  viewer_.Load();
  ASSERT_EQ(view_.entries.size(), 2u);
  EXPECT_EQ(view_.entries[0],
            (EntryRow{"01", "2024-05-01", "10:00:00", "svc（web）", "Administrator", "添加"}));
  EXPECT_EQ(view_.entries[1],
            (EntryRow{"02", "2024-05-01", "10:00:01", "svc（web）", "content", "-"}));
  // The "#" line is no line at all; the short one counts but is not shown.
  EXPECT_EQ(viewer_.line_count(), 3u);

  viewer_.ShowEntryDetails(0);
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].caption, "详细消息（摁下Ctrl+C可复制文字内容）");
  EXPECT_EQ(prompter_.messages[0].text,
            "序号:01\n\n日期:2024-05-01\n\n时间:10:00:00\n\n来源:svc（web）\n\n操作:"
            "Administrator\n\n详细:添加");
}

TEST_F(MessageViewerTest, KeywordWithoutMatchesKeepsTheUnfilteredPageCount) {
  std::vector<std::string> lines(40, LogLine("2024-05-01", "10:00:00", "svc", "admin", "Hello"));
  WriteDayLog("msg2024-05-01(10.0.0.5).log", lines);
  OpenAndLoad(kServer);
  viewer_.Search("HELLO");
  EXPECT_EQ(view_.entries.size(), 30u);
  viewer_.Search("absent");
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(view_.entry_count, "2024-05-01 的消息条数 40,符合条件数 0");
  EXPECT_EQ(viewer_.page().count(), 2);
  EXPECT_EQ(view_.status(), "页码:1/2,显示第1-0条,总 40 条.");
}

TEST_F(MessageViewerTest, TodayIsShownWhenListedElseTheNewestDay) {
  for (const char* day : {"2024-05-02", "2024-05-03", "2024-05-01"}) {
    WriteDayLog("msg" + std::string(day) + "(10.0.0.5).log",
                {LogLine(day, "10:00:00", "svc", "admin", "x")});
  }
  OpenAndLoad(kServer);
  EXPECT_EQ(viewer_.current_day(), "2024-05-03");
  EXPECT_EQ(view_.selected_day, 2);
  EXPECT_EQ(view_.day_count, "总消息数[3]天");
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

  view_.selected_day = -1;
  viewer_.SelectServer(kOtherServer);
  viewer_.Load();
  EXPECT_EQ(viewer_.current_day(), "2024-05-01");
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(view_.entry_count, "请双击左侧消息日期！");

  viewer_.ShowDay(0);
  EXPECT_EQ(view_.Column(5), std::vector<std::string>{"yy"});
}

TEST_F(MessageViewerTest, ServerWithoutMessageLogsSaysSo) {
  WriteDayLog("msg2024-05-01(10.0.0.5).log", {LogLine("2024-05-01", "10:00:00", "svc", "a", "x")});
  OpenAndLoad(kOtherServer);
  EXPECT_TRUE(view_.day_rows.empty());
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(view_.entry_count, "暂无消息.");
  EXPECT_EQ(view_.status(), "处理完毕.");
  EXPECT_EQ(view_.progress, "");
}

TEST_F(MessageViewerTest, OpenPicksTheTargetOrTheFirstServer) {
  viewer_.Open("");
  EXPECT_EQ(viewer_.server(), kServer);
  EXPECT_EQ(viewer_.selected_server(), 0);
  EXPECT_EQ(viewer_.server_entries().at(0).text, "10.0.0.5（web）");
  EXPECT_EQ(viewer_.server_note(), "");
  viewer_.Open(kOtherServer);
  EXPECT_EQ(viewer_.selected_server(), 1);
}

TEST_F(MessageViewerTest, AnAddressThatIsNoIPv4ReadsNoFile) {
  WriteDayLog("msg2024-05-01(..).log", {LogLine("2024-05-01", "10:00:00", "svc", "a", "x")});
  OpenAndLoad("..");
  EXPECT_TRUE(view_.day_rows.empty());
  EXPECT_EQ(viewer_.current_file(), "");
}

}  // namespace
}  // namespace krv
