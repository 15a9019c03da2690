// Each way a server can fail, scanned one after the other and several at once: what the
// row, the system log, the message log and the settings file show for the faulty
// server, and that the healthy server beside it is scanned as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "monitor/own_address.h"
#include "monitor/recording_view.h"
#include "monitor/scan_concurrency.h"
#include "monitor/scan_cycle.h"
#include "monitor/scan_peers.h"
#include "storage/local_logs.h"
#include "support/test_support.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

using test::RecordingView;

// The one notice every server queues, and the popup text it gives for 127.0.0.1.
constexpr const char* kNotice = "2024-05-01 09:58:40 svc admin [自动授权12小时,IP:198.51.100.7]";
constexpr const char* kShown = "[127.0.0.1]:admin自动授权12小时,IP:198.51.100.7";

// With a 100 ms idle limit, a silent server fails quickly.
ExchangeLimits MatrixLimits() {
  ExchangeLimits limits = test::SmallLimits();
  limits.reply_idle_ms = 100;
  return limits;
}

int ClosedPort() {
  peer::PeerServer probe(peer::PeerOptions{});
  std::string error;
  EXPECT_TRUE(probe.Start(&error)) << error;
  const int port = probe.port();
  probe.Stop();
  return port;
}

// reason_is_prefix marks a reason followed by more detail, so only its start can be found and the
// line-end check is skipped.
struct FaultCase {
  const char* name;
  peer::FaultOptions fault;
  bool refused = false;  // nothing listens at the server's port
  std::string reason;    // in the system log and status line; empty: the scan succeeds
  bool reason_is_prefix = false;
};

// The last three faults still deliver a whole reply, so their scans succeed.
const FaultCase kCases[] = {
    {"silent", {peer::FaultMode::Silent}, false, "服务器无应答"},
    {"refused", {}, true, "发送消息失败（10061）"},
    {"garbage", {peer::FaultMode::Garbage}, false, "数据头错误"},
    {"wrong crc", {peer::FaultMode::WrongCrc}, false, "数据校验错误"},
    {"wrong key", {peer::FaultMode::WrongKey}, false, "数据解密失败：", true},
    {"reset after a complete reply", {peer::FaultMode::ResetAfterReply}, false, ""},
    {"drip-fed", {peer::FaultMode::Drip, 0, 1, 1}, false, ""},
    {"pieces", {peer::FaultMode::Pieces, 0, 5, 2}, false, ""},
};

// The parameter is the ScanConcurrency value written before each case.
class ScanFaultMatrixTest : public test::TempDirTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { SetOwnPublicAddress(""); }
  void TearDown() override { SetOwnPublicAddress(""); }
  test::ScopedClock clock_{2024, 5, 1, 10, 0, 0};
};

TEST_P(ScanFaultMatrixTest, FaultyServerShowsWhyAndTheOtherIsScanned) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const test::TempDir folder;  // fresh logs and settings file for each case
    // Set again so every case starts at the same instant, whatever time the clock showed at the
    // end of the previous case.
    clock_.Set(2024, 5, 1, 10, 0, 0);
    CIniReader ini(GetSettingsIniPath());
    ASSERT_TRUE(ini.WriteValue(std::to_string(GetParam()), kScanConcurrencyKey, "System"));
    // Cleared per case because each case's successful scan sets it.
    SetOwnPublicAddress("");
    test::ScanPeers peers;
    if (c.refused) {
      // Only a record with a closed port, so the connection is refused.
      peers.AddRecord("127.0.0.1", ClosedPort());
    } else {
      peer::PeerServer& faulty = peers.Start("127.0.0.1");
      faulty.QueueNotice(kNotice);
      faulty.SetFault(c.fault);
    }
    peers.Start("127.0.0.2").QueueNotice(kNotice);
    RecordingView view({" 127.0.0.1", " 127.0.0.2"});

    // A faulty server does not change the cycle's outcome.
    EXPECT_EQ(ScanCycle(view, MatrixLimits()).RunCycle().outcome, CycleOutcome::kScanned);

    const bool fails = !c.reason.empty();
    const std::string system_log = test::ReadRawFile(GetLogDir() + "system.log");
    const std::string message_log = test::ReadRawFile(GetLogDir() + "msg2024-05-01(127.0.0.1).log");
    if (fails) {
      // MakeServerErrorText builds the "与服务器[...]通信出错：" text with the reason appended, as the
      // status and system log show it.
      const std::string error = MakeServerErrorText("127.0.0.1", c.reason);
      EXPECT_NE(system_log.find(error), std::string::npos) << system_log;
      if (!c.reason_is_prefix) {
        EXPECT_NE(system_log.find(error + "\r\n"), std::string::npos) << system_log;
      }
      // Every failure shows the same red status in the row, leaves no contact time and logs no
      // notice, even though one was queued.
      EXPECT_EQ(view.row(0)[kStatusColumn], " 连接失败");
      EXPECT_EQ(ini.GetUpTime("127.0.0.1"), "");
      EXPECT_EQ(message_log, "");
    } else {
      EXPECT_EQ(system_log, "");
      EXPECT_EQ(view.row(0)[kStatusColumn], " 正常");
      EXPECT_EQ(ini.GetUpTime("127.0.0.1"), "2024-05-01 10:00:00");
      EXPECT_TRUE(message_log.ends_with("127.0.0.1 admin [自动授权12小时,IP:198.51.100.7]\r\n"))
          << message_log;
    }
    // The colour is searched for, not compared as a list, because concurrent rows interleave their
    // entries.
    const CellColour faulty_status{0, kStatusColumn, fails ? kStatusRed : kStatusGreen};
    const std::vector<CellColour> colours = view.colours();
    EXPECT_NE(std::find(colours.begin(), colours.end(), faulty_status), colours.end());

    // The healthy server: its row, contact time and notification as always.
    EXPECT_EQ(view.row(1)[kStatusColumn], " 正常");
    EXPECT_EQ(ini.GetUpTime("127.0.0.2"), "2024-05-01 10:00:00");
    EXPECT_TRUE(test::ReadRawFile(GetLogDir() + "msg2024-05-01(127.0.0.2).log")
                    .ends_with("127.0.0.2 admin [自动授权12小时,IP:198.51.100.7]\r\n"));
    // The last call carries only the healthy server's notice when the other failed, both
    // otherwise.
    const std::size_t expected_shown = fails ? 1 : 2;
    const auto showings = view.notifications();
    ASSERT_FALSE(showings.empty());
    EXPECT_EQ(showings.back().size(), expected_shown);
    EXPECT_EQ(view.CountEvents("countdown start"), 1);
    // One server's changes keep their order: connecting, status, contact time.
    const std::vector<std::string> events = view.events();
    // Gives an event's first index, or the event count if it never came, so a missing event fails
    // the ordering checks below.
    const auto at = [&](const std::string& event) {
      return std::find(events.begin(), events.end(), event) - events.begin();
    };
    EXPECT_LT(at("cell 1 2: 连接中.."), at("cell 1 2: 正常"));
    EXPECT_LT(at("cell 1 2: 正常"), at("cell 1 3: 2024-05-01 10:00:00"));
  }
}

// 1 scans the servers one after the other; 4 lets both run at once.
INSTANTIATE_TEST_SUITE_P(OneAfterTheOtherAndAtOnce, ScanFaultMatrixTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Sequential")
                                                  : std::string("Concurrent");
                         });

}  // namespace
}  // namespace krv
