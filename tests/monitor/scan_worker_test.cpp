#include "monitor/scan_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "monitor/own_address.h"
#include "monitor/recording_view.h"
#include "monitor/scan_peers.h"
#include "support/test_support.h"
#include "support/wake_recording_clock.h"

namespace krv {
namespace {

using std::chrono::milliseconds;
using test::RecordingView;

constexpr const char* kScanning = "status:正在拉取服务器信息...";
constexpr milliseconds kPatience{20000};

ScanWorkerOptions QuickOptions() {
  ScanWorkerOptions options;
  options.limits.connect_pause_ms = 20;
  options.limits.retry_pause_ms = 20;
  options.limits.total_ms = 5000;
  return options;
}

class ScanWorkerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    SetOwnPublicAddress("");
    peers_.Start("127.0.0.1");
  }
  void TearDown() override { SetOwnPublicAddress(""); }

  test::ScanPeers peers_;
  RecordingView view_{{" 127.0.0.1"}};
};

// The waits of the worker are recorded as woken or timed out.
class ScanWorkerWakeTest : public ScanWorkerTest {
 protected:
  test::ScopedWakeRecordingClock clock_;
};

TEST_F(ScanWorkerWakeTest, StopEndsTheWaitAtOnce) {
  ScanWorker worker(view_, QuickOptions());
  worker.Start();
  ASSERT_TRUE(view_.WaitForEvent("countdown start", 1, kPatience));
  ASSERT_TRUE(clock_.clock().WaitForWaitsBegun(1, kPatience));

  worker.Stop();
  EXPECT_EQ(clock_.clock().outcomes(), std::vector<bool>{true});  // woken, not timed out
  EXPECT_EQ(view_.CountEvents(kScanning), 1);
}

TEST_F(ScanWorkerWakeTest, ScanNowStartsTheNextCycleAtOnce) {
  ScanWorker worker(view_, QuickOptions());
  worker.Start();
  ASSERT_TRUE(clock_.clock().WaitForWaitsBegun(1, kPatience));

  worker.ScanNow();
  ASSERT_TRUE(clock_.clock().WaitForWaitsBegun(2, kPatience));
  worker.Stop();
  // Both waits were woken: the first by the request, the second by the stop; the flag
  // was used up, so the second wait ran until the stop.
  EXPECT_EQ(clock_.clock().outcomes(), (std::vector<bool>{true, true}));
  EXPECT_EQ(view_.CountEvents(kScanning), 2);
}

TEST_F(ScanWorkerTest, StopEndsTheExchangesWithSilentServers) {
  for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
    peers_.Start(address).SetFault({peer::FaultMode::Silent});
  }
  peers_.Start("127.0.0.4").QueueNotice("2024-05-01 09:58:40 svc admin [自动授权12小时]");
  RecordingView view({" 127.0.0.2", " 127.0.0.3", " 127.0.0.1", " 127.0.0.4"});
  ScanWorkerOptions options = QuickOptions();
  options.limits.reply_idle_ms = 600000;  // only a cancel ends these exchanges
  options.limits.total_ms = 600000;
  ScanWorker worker(view, options);
  worker.Start();
  // The answering servers are not held back: their rows and the pop-up come while the
  // silent servers are still being asked.
  ASSERT_TRUE(view.WaitForEvent("notifications 1", 1, kPatience));
  EXPECT_EQ(view.row(2)[kStatusColumn], " 正常");
  EXPECT_EQ(view.row(3)[kStatusColumn], " 正常");

  // A watchdog, not a speed target: a stop that waited for the servers would take ten
  // minutes; stopping the peers then frees it.
  auto stopped = std::async(std::launch::async, [&] { worker.Stop(); });
  if (stopped.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the stop waited for the silent servers";
    peers_.StopAll();
  }
  stopped.get();
  // What the silent servers never brought back is not written.
  EXPECT_EQ(view.row(0)[kStatusColumn], " 连接中..");
  EXPECT_EQ(view.row(1)[kStatusColumn], " 连接中..");
  EXPECT_EQ(view.CountEvents("countdown start"), 0);
}

TEST_F(ScanWorkerTest, PeriodIsCountedDownInHalfSecondSteps) {
  test::ScopedClock clock(2024, 5, 1, 10);  // the steps pass at once
  ScanWorker worker(view_, QuickOptions());
  worker.Start();
  ASSERT_TRUE(view_.WaitForEvent("countdown start", 2, kPatience));
  worker.Stop();

  std::vector<int> expected = {60000};  // stored by the first cycle
  for (int left = 60000; left > 0; left -= 500) {
    expected.push_back(left);
  }
  expected.push_back(60000);  // the second cycle
  const std::vector<int> remaining = view_.remaining();
  ASSERT_GE(remaining.size(), expected.size());
  EXPECT_EQ(std::vector<int>(remaining.begin(), remaining.begin() + expected.size()), expected);
}

TEST_F(ScanWorkerTest, AutoStartLetsTheWindowSettleFirst) {
  test::ScopedClock clock(2024, 5, 1, 10);
  const std::uint64_t started = clock.clock().Ticks();
  std::uint64_t first_event = 0;
  view_.SetOnEvent([&](const std::string&) {
    if (first_event == 0) {
      first_event = CurrentClock().Ticks();
    }
  });
  ScanWorkerOptions options = QuickOptions();
  options.settle_first = true;
  ScanWorker worker(view_, options);
  worker.Start();
  ASSERT_TRUE(view_.WaitForEvent("countdown start", 1, kPatience));
  worker.Stop();
  EXPECT_EQ(first_event - started, 2000u);
}

TEST(ScanWorkerEmptyListTest, EmptyListIsLookedAtAgainAndStopsAtOnce) {
  test::TempDir temp;
  test::ScopedWakeRecordingClock clock;
  RecordingView view;
  ScanWorker worker(view, QuickOptions());
  worker.Start();
  ASSERT_TRUE(clock.clock().WaitForWaitsBegun(1, kPatience));

  worker.Stop();
  EXPECT_EQ(clock.clock().outcomes(), std::vector<bool>{true});
  EXPECT_EQ(view.events(), std::vector<std::string>{"status:未添加绑定服务器"});
}

TEST(ScanWorkerEmptyListTest, StopWithoutStartAndTwiceIsHarmless) {
  RecordingView view;
  ScanWorker worker(view);
  worker.Stop();
  worker.Stop();
  EXPECT_TRUE(view.events().empty());
}

}  // namespace
}  // namespace krv
