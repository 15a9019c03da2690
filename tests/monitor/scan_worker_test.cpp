#include "monitor/scan_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "monitor/own_address.h"
#include "monitor/recording_view.h"
#include "monitor/scan_peers.h"
#include "support/test_support.h"

namespace krv {
namespace {

using std::chrono::milliseconds;
using test::RecordingView;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kScanning = "status:正在拉取服务器信息...";
constexpr milliseconds kPatience{20000};
// Far below one 500 ms step: a wait that merely slept its step out would miss it.
constexpr milliseconds kPrompt{300};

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

TEST_F(ScanWorkerTest, StopEndsTheWaitAtOnce) {
  ScanWorker worker(view_, QuickOptions());
  worker.Start();
  ASSERT_TRUE(view_.WaitForEvent("countdown start", 1, kPatience));
  ASSERT_TRUE(view_.WaitForEvent("remaining 60000", 2, kPatience));  // the wait has begun

  const auto start = SteadyClock::now();
  worker.Stop();
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  EXPECT_EQ(view_.CountEvents(kScanning), 1);
}

TEST_F(ScanWorkerTest, ScanNowStartsTheNextCycleAtOnce) {
  ScanWorker worker(view_, QuickOptions());
  worker.Start();
  ASSERT_TRUE(view_.WaitForEvent("remaining 60000", 2, kPatience));

  const auto start = SteadyClock::now();
  worker.ScanNow();
  ASSERT_TRUE(view_.WaitForEvent(kScanning, 2, kPatience));
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
  ASSERT_TRUE(view_.WaitForEvent("countdown start", 2, kPatience));
  worker.Stop();
  // The flag was used up: the second wait ran until the stop.
  EXPECT_EQ(view_.CountEvents(kScanning), 2);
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
  RecordingView view;
  ScanWorker worker(view, QuickOptions());
  worker.Start();
  ASSERT_TRUE(view.WaitForEvent("status:未添加绑定服务器", 1, kPatience));

  const auto start = SteadyClock::now();
  worker.Stop();
  EXPECT_LT(SteadyClock::now() - start, kPrompt);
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
