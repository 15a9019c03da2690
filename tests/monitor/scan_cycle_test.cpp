/*
 * Runs ScanCycle::RunCycle against local peer servers started by test::ScanPeers, with a
 * RecordingView as the window and the clock held at 2024-05-01 10:00:00. The tests check the
 * outcome and period, then the rows, colours and call order in the view. They also read the
 * message and system logs in the log directory and the settings file. The own public address is
 * process-wide state that a cycle sets from a peer's reply, so each test clears it on both ends.
 */
#include "monitor/scan_cycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text.h"
#include "monitor/own_address.h"
#include "monitor/recording_view.h"
#include "monitor/scan_concurrency.h"
#include "monitor/scan_peers.h"
#include "storage/local_logs.h"
#include "support/test_support.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

using test::RecordingView;

// Pauses small enough that a refused connection costs milliseconds.
ExchangeLimits QuickLimits() {
  // The reply limits still let a slow local peer answer. A silent server ends the cycle within the
  // total limit.
  ExchangeLimits limits;
  limits.connect_pause_ms = 20;
  limits.retry_pause_ms = 20;
  limits.reply_idle_ms = 2000;
  limits.total_ms = 5000;
  return limits;
}

// A port on which nothing listens: taken from a peer that is stopped again.
int ClosedPort() {
  // Start reports its failure through error, which the expectation prints; the port is read before
  // Stop.
  peer::PeerServer probe(peer::PeerOptions{});
  std::string error;
  EXPECT_TRUE(probe.Start(&error)) << error;
  const int port = probe.port();
  probe.Stop();
  return port;
}

std::string ReadLog(const std::string& name) {
  return test::ReadRawFile(GetLogDir() + name);
}

class ScanCycleTest : public test::TempDirTest {
 protected:
  // RunCycle stores the address a peer saw the client come from, so a value left by one test would
  // show in the next.
  void SetUp() override { SetOwnPublicAddress(""); }
  void TearDown() override { SetOwnPublicAddress(""); }

  // This instant becomes the last-contact time and the date in the message-log name that the tests
  // expect.
  test::ScopedClock clock_{2024, 5, 1, 10, 0, 0};
  test::ScanPeers peers_;
};

TEST_F(ScanCycleTest, AnsweringServerFillsItsRowLogsAndHandsOverFourNotices) {
  peer::PeerServer& server = peers_.Start("127.0.0.1");
  // The blanks around the note are trimmed: the settings file keeps 生产机 and the address cell
  // replaces the old bracketed note with it.
  server.UpdateState([](peer::PeerState& state) { state.server_note = " 生产机 "; });
  const std::vector<std::string> lines = {
      "2024-05-01 09:58:00 web admin [访问:/admin/index.asp]",
      "2024-05-01 09:58:10 web admin [通过WEB端修改了密码]",
      "2024-05-01 09:58:20 svc admin [客户端(127.0.0.1)添加授权IP] 办公室",
      "2024-05-01 09:58:30 svc root [服务端UI关闭了后台保护] admin",
      "2024-05-01 09:59:00 svc admin",  // too short: neither shown nor logged
      "2024-05-01 09:58:40 svc admin [自动授权12小时,IP:127.0.0.1]",
      "2024-05-01 09:58:50 svc admin [删除授权IP,IP:198.51.100.8]",
  };
  for (const std::string& line : lines) {
    server.QueueNotice(line);
  }
  // The cell still carries an old note in brackets; the address is taken from the part before it.
  RecordingView view({" 127.0.0.1（旧备注）"});

  // No ScanConcurrency is written here, so the cycle uses its default.
  const CycleResult result = ScanCycle(view, QuickLimits()).RunCycle();

  EXPECT_EQ(result.outcome, CycleOutcome::kScanned);
  // With no request rate in the settings the period is 60000 ms.
  EXPECT_EQ(result.period_ms, 60000);
  EXPECT_EQ(GetOwnPublicAddress(), "127.0.0.1");
  // Six notices are valid, but only the first four reach the view, in queue order. The label is
  // the server's address unless the line has a sixth field, as in the third and fourth.
  const std::vector<std::vector<std::string>> shown = {{
      "[127.0.0.1]:admin访问:/admin/index.asp",
      "[127.0.0.1]:admin通过WEB端修改了密码",
      "[办公室]:客户端(127.0.0.1)添加授权IP",
      "[admin]:root通过服务端UI关闭了后台保护",
  }};
  EXPECT_EQ(view.notifications(), shown);

  // One file per day and server. Each line has its source replaced by the server address and its
  // trailing label dropped, and ends in CRLF. The leading "\r\n" in the check requires whatever
  // comes before to end on a line break.
  const std::string log = ReadLog("msg2024-05-01(127.0.0.1).log");
  std::string logged;
  for (const char* line : {
           "2024-05-01 09:58:00 127.0.0.1 admin [访问:/admin/index.asp]",
           "2024-05-01 09:58:10 127.0.0.1 admin [通过WEB端修改了密码]",
           "2024-05-01 09:58:20 127.0.0.1 admin [客户端(127.0.0.1)添加授权IP]",
           "2024-05-01 09:58:30 127.0.0.1 root [服务端UI关闭了后台保护]",
           "2024-05-01 09:58:40 127.0.0.1 admin [自动授权12小时,IP:127.0.0.1]",
           "2024-05-01 09:58:50 127.0.0.1 admin [删除授权IP,IP:198.51.100.8]",
       }) {
    logged += std::string(line) + "\r\n";
  }
  EXPECT_TRUE(log.ends_with("\r\n" + logged)) << log;

  const RecordingView::Row row = view.row(0);
  EXPECT_EQ(row[kAddressColumn], " 127.0.0.1（生产机）");
  // View texts keep a leading space. Both the status and the contact time are coloured green.
  EXPECT_EQ(row[kStatusColumn], " 正常");
  EXPECT_EQ(row[kLastTimeColumn], " 2024-05-01 10:00:00");
  const std::vector<CellColour> colours = {{0, kStatusColumn, kStatusGreen},
                                           {0, kLastTimeColumn, kStatusGreen}};
  EXPECT_EQ(view.colours(), colours);

  // The contact time and the trimmed note reach the settings file.
  const CIniReader ini(GetSettingsIniPath());
  EXPECT_EQ(ini.GetUpTime("127.0.0.1"), "2024-05-01 10:00:00");
  EXPECT_EQ(ini.GetServerNote("127.0.0.1"), "生产机");

  // The status line comes first, then the period and countdown stop. The row is blanked and the
  // colours cleared before connecting. Each colour entry comes before its cell text, and the
  // address cell is rewritten after the status. The countdown restarts before the notifications
  // are handed over, last of all.
  const std::vector<std::string> order = {
      "status:正在拉取服务器信息...",
      "remaining 60000",
      "countdown stop",
      "cell 0 2:",
      "clear colours",
      "cell 0 2: 连接中..",
      "colour 0 2",
      "cell 0 2: 正常",
      "cell 0 1: 127.0.0.1（生产机）",
      "colour 0 3",
      "cell 0 3: 2024-05-01 10:00:00",
      "countdown start",
      "notifications 4",
  };
  EXPECT_EQ(view.events(), order);
}

// A notice whose "IP:" names the own address gets the marker, even on a server with a different
// address.
TEST_F(ScanCycleTest, NotificationNamingTheOwnAddressIsMarked) {
  peer::PeerServer& server = peers_.Start("127.0.0.2");
  server.QueueNotice("2024-05-01 09:58:40 svc admin [自动授权12小时,IP:127.0.0.1]");
  server.QueueNotice("2024-05-01 09:58:50 svc admin [自动授权12小时,IP:127.0.0.2]");
  RecordingView view({" 127.0.0.2"});

  ScanCycle(view, QuickLimits()).RunCycle();

  // The peer sees the client coming from 127.0.0.1, whichever loopback address it has.
  ASSERT_EQ(GetOwnPublicAddress(), "127.0.0.1");
  const std::vector<std::vector<std::string>> shown = {{
      "[127.0.0.2]:admin自动授权12小时,IP:127.0.0.1[本机]",
      "[127.0.0.2]:admin自动授权12小时,IP:127.0.0.2",
  }};
  EXPECT_EQ(view.notifications(), shown);
}

// A protection warning from the server is shown as the status text in amber. The empty note
// removes the old one from both the cell and the settings file. With nothing queued,
// ShowNotifications is not called at all.
TEST_F(ScanCycleTest, WarningFromTheServerIsShownAmberAndAnEmptyNoteClearsTheOld) {
  peer::PeerServer& server = peers_.Start("127.0.0.1");
  server.UpdateState(
      [](peer::PeerState& state) { state.protection = peer::kProtectionOffForever; });
  CIniReader ini(GetSettingsIniPath());
  ASSERT_TRUE(ini.SetServerNote("127.0.0.1", "旧备注"));
  RecordingView view({" 127.0.0.1（旧备注）"});

  ScanCycle(view, QuickLimits()).RunCycle();

  EXPECT_EQ(view.row(0)[kStatusColumn], " 网站后台防护已关闭（长期）");
  EXPECT_EQ(view.colours().front(), (CellColour{0, kStatusColumn, kStatusAmber}));
  EXPECT_EQ(view.row(0)[kAddressColumn], " 127.0.0.1");
  EXPECT_EQ(ini.GetServerNote("127.0.0.1"), "");
  EXPECT_TRUE(view.notifications().empty());
}

// A malformed address fails before any connection and leaves its last-time cell untouched. A
// refused password shows amber with a blank time in green. An unreachable server shows red and
// keeps its stored time in amber. An address with no peer record also fails red.
TEST_F(ScanCycleTest, FailingRowsShowWhyAndKeepTheirLastContact) {
  peers_.Start("127.0.0.3", "wrong");  // listed with a password the server refuses
  peers_.AddRecord("127.0.0.4", ClosedPort());
  CIniReader ini(GetSettingsIniPath());
  ASSERT_TRUE(ini.SetUpTime("127.0.0.4", "2024-04-29 09:00:00"));
  // One after the other, so the status line and the system log have one order.
  ASSERT_TRUE(ini.WriteValue("1", kScanConcurrencyKey, "System"));
  RecordingView view({" 300.1.2.3（坏地址）", " 127.0.0.3", " 127.0.0.4", " 10.0.0.9"});

  const CycleResult result = ScanCycle(view, QuickLimits()).RunCycle();

  EXPECT_EQ(result.outcome, CycleOutcome::kScanned);
  EXPECT_EQ(view.row(0)[kStatusColumn], " IP错误");
  EXPECT_EQ(view.row(0)[kLastTimeColumn], "");  // no connection attempted
  EXPECT_EQ(view.row(1)[kStatusColumn], " 授权失败");
  EXPECT_EQ(view.row(1)[kLastTimeColumn], " ");
  EXPECT_EQ(view.row(2)[kStatusColumn], " 连接失败");
  EXPECT_EQ(view.row(2)[kLastTimeColumn], " 2024-04-29 09:00:00");
  EXPECT_EQ(view.row(3)[kStatusColumn], " 连接失败");  // no record: nothing was sent
  const std::vector<CellColour> colours = {
      {0, kStatusColumn, kStatusRed},     {1, kStatusColumn, kStatusAmber},
      {1, kLastTimeColumn, kStatusGreen}, {2, kStatusColumn, kStatusRed},
      {2, kLastTimeColumn, kStatusAmber}, {3, kStatusColumn, kStatusRed},
      {3, kLastTimeColumn, kStatusGreen},
  };
  EXPECT_EQ(view.colours(), colours);

  // Each error text is logged and shown; a server without a record gives none.
  const std::string refused = "与服务器[127.0.0.3]通信出错：授权失败：用户名或密码错误";
  const std::string unreachable = "与服务器[127.0.0.4]通信出错：";
  EXPECT_EQ(view.CountEvents("status:" + refused), 1);
  EXPECT_TRUE(view.GetStatusText().starts_with(unreachable)) << view.GetStatusText();
  TextList logged;
  // Each system-log line is the clock time, a tab and the same text the status line got; exactly
  // two lines means the unrecorded server wrote none.
  SplitText(ReadLog("system.log"), "\r\n", logged, true, 1);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], "2024-05-01 10:00:00\t" + refused);
  EXPECT_EQ(logged[1], "2024-05-01 10:00:00\t" + view.GetStatusText());
  // No server answered, so the own address stays unknown and no message log is created for the
  // refused server.
  EXPECT_EQ(GetOwnPublicAddress(), "");
  EXPECT_TRUE(view.notifications().empty());
  EXPECT_FALSE(std::filesystem::exists(GetLogDir() + "msg2024-05-01(127.0.0.3).log"));
}

// The line's first field is no date, so the line is filed in today's log by the clock's date and
// written as received. It is still shown.
TEST_F(ScanCycleTest, ServerDateThatIsNoDayFilesTheLineUnderToday) {
  peer::PeerServer& server = peers_.Start("127.0.0.1");
  server.QueueNotice("../../evil 09:58:40 svc admin [自动授权12小时,IP:1.2.3.4]");
  RecordingView view({" 127.0.0.1"});

  ScanCycle(view, QuickLimits()).RunCycle();

  EXPECT_TRUE(
      ReadLog("msg2024-05-01(127.0.0.1).log")
          .ends_with("\r\n../../evil 09:58:40 127.0.0.1 admin [自动授权12小时,IP:1.2.3.4]\r\n"));
  EXPECT_EQ(view.notifications().size(), 1u);
}

// A rate of 5 gives 5 × 60000 = 300000 ms, set once on the countdown.
TEST_F(ScanCycleTest, PeriodComesFromTheSettings) {
  peers_.Start("127.0.0.1");
  peers_.SetSettings("<requestrate>5</requestrate>");
  RecordingView view({" 127.0.0.1"});

  EXPECT_EQ(ScanCycle(view, QuickLimits()).RunCycle().period_ms, 300000);
  EXPECT_EQ(view.remaining(), std::vector<int>{300000});
}

// The same ScanCycle reports an empty list only once: the second run returns kNoServers without
// touching the view.
TEST_F(ScanCycleTest, EmptyListIsReportedOnce) {
  RecordingView view;
  ScanCycle cycle(view, QuickLimits());

  EXPECT_EQ(cycle.RunCycle().outcome, CycleOutcome::kNoServers);
  EXPECT_EQ(cycle.RunCycle().outcome, CycleOutcome::kNoServers);
  EXPECT_EQ(view.events(), std::vector<std::string>{"status:未添加绑定服务器"});
}

TEST_F(ScanCycleTest, CycleLeavesTheSettingsFileAsOneWriteEachServerWould) {
  const std::vector<std::pair<std::string, std::string>> servers = {
      {"127.0.0.1", "甲"}, {"127.0.0.2", "乙"}, {"127.0.0.3", ""}, {"127.0.0.4", "丁"}};
  for (const auto& [address, note] : servers) {
    peers_.Start(address).UpdateState([&](peer::PeerState& state) { state.server_note = note; });
  }
  for (const char* concurrency : {"1", "16"}) {
    // Known servers are updated in place, so the order of the replies does not show;
    // one new server is appended to each section.
    const std::string start = std::string("; 设置\r\n[System]\r\nShowWindow=1\r\n") +
                              "ScanConcurrency=" + concurrency +
                              "\r\n\r\n[UpTime]\r\n127.0.0.1=2024-04-01 08:00:00\r\n"
                              "127.0.0.2=2024-04-02 08:00:00\r\n127.0.0.3=x\r\n\r\n[SvNote]\r\n"
                              "127.0.0.1=甲\r\n127.0.0.2=旧\r\n127.0.0.3=旧\r\n[Other]\r\nx=y\r\n";
    const std::string one_each = temp_.File("one-each.ini");
    test::WriteRawFile(one_each, start);
    CIniReader expected(one_each);
    for (const auto& [address, note] : servers) {
      ASSERT_TRUE(expected.SetUpTime(address, "2024-05-01 10:00:00"));
      if (expected.GetServerNote(address) != note) {
        ASSERT_TRUE(expected.SetServerNote(address, note));
      }
    }
    test::WriteRawFile(GetSettingsIniPath(), start);
    RecordingView view({" 127.0.0.1", " 127.0.0.2", " 127.0.0.3", " 127.0.0.4"});

    EXPECT_EQ(ScanCycle(view, QuickLimits()).RunCycle().outcome, CycleOutcome::kScanned);

    EXPECT_EQ(test::ReadRawFile(GetSettingsIniPath()), test::ReadRawFile(one_each)) << concurrency;
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(view.row(row)[kLastTimeColumn], " 2024-05-01 10:00:00") << concurrency << row;
    }
  }
}

// Stops the cycle once the given number of rows were taken as answered.
class StoppingView : public RecordingView {
 public:
  StoppingView(const std::vector<std::string>& cells, int answered, std::atomic<bool>& stop)
      : RecordingView(cells), left_(answered), stop_(stop) {}
  void SetCellText(int row, int column, std::string_view text) override {
    RecordingView::SetCellText(row, column, text);
    if (text == " 正常" && --left_ == 0) {
      stop_ = true;
    }
  }

 private:
  int left_;
  std::atomic<bool>& stop_;
};

// The silent server is listed first. The cycle stops after the two others answered, and their
// contact times and notes are still in the settings file. The silent server gets none, and a
// stopped cycle does not restart the countdown.
TEST_F(ScanCycleTest, StopMidCycleStillWritesWhatWasLearned) {
  peers_.Start("127.0.0.1").UpdateState([](peer::PeerState& state) { state.server_note = "一"; });
  peers_.Start("127.0.0.2").UpdateState([](peer::PeerState& state) { state.server_note = "二"; });
  peers_.Start("127.0.0.3").SetFault({peer::FaultMode::Silent});
  std::atomic<bool> stop{false};
  StoppingView view({" 127.0.0.3", " 127.0.0.1", " 127.0.0.2"}, 2, stop);

  EXPECT_EQ(ScanCycle(view, QuickLimits()).RunCycle(&stop).outcome, CycleOutcome::kStopped);

  const CIniReader ini(GetSettingsIniPath());
  EXPECT_EQ(ini.GetUpTime("127.0.0.1"), "2024-05-01 10:00:00");
  EXPECT_EQ(ini.GetServerNote("127.0.0.1"), "一");
  EXPECT_EQ(ini.GetUpTime("127.0.0.2"), "2024-05-01 10:00:00");
  EXPECT_EQ(ini.GetServerNote("127.0.0.2"), "二");
  EXPECT_EQ(ini.GetUpTime("127.0.0.3"), "");
  EXPECT_EQ(view.CountEvents("countdown start"), 0);
}

// A flag already set stops the cycle before any row is connected. With an empty list it also comes
// before the "no servers" status, so the view records nothing.
TEST_F(ScanCycleTest, StopFlagIsSeenBeforeAnyRow) {
  peers_.Start("127.0.0.1");
  const std::atomic<bool> stop{true};
  RecordingView view({" 127.0.0.1", " 127.0.0.1"});

  EXPECT_EQ(ScanCycle(view, QuickLimits()).RunCycle(&stop).outcome, CycleOutcome::kStopped);
  EXPECT_EQ(view.CountEvents("cell 0 2: 连接中.."), 0);
  EXPECT_EQ(view.CountEvents("countdown start"), 0);

  RecordingView empty;
  EXPECT_EQ(ScanCycle(empty, QuickLimits()).RunCycle(&stop).outcome, CycleOutcome::kStopped);
  EXPECT_TRUE(empty.events().empty());
}

}  // namespace
}  // namespace krv
