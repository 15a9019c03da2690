/*
 * InstallClock replaces the clock that CurrentClock, SleepMs and WaitFor use;
 * InstallClock(nullptr) puts back a clock other than the one installed. A FixedClock moves only
 * when slept on or advanced, and its ticks never fall. A sleep or a wait that times out advances
 * it at once by the full time, while a wait whose condition already holds passes no time. The
 * system clock really waits, ending early when woken.
 */
#include "foundation/clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace krv {
namespace {

TEST(FixedClockTest, SleepAdvancesTimeAndTicksWithoutWaiting) {
  const auto start = std::chrono::system_clock::time_point{} + std::chrono::hours(1000);
  auto clock = std::make_shared<FixedClock>(start);
  InstallClock(clock);
  const auto before = std::chrono::steady_clock::now();
  // The negative sleep is ignored, so the total stays at 60,000 ms.
  SleepMs(60'000);
  SleepMs(-5);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(CurrentClock().Now(), start + std::chrono::minutes(1));
  EXPECT_EQ(CurrentClock().Ticks(), 60'000u);
  // Now may be moved back, but Ticks stays at 60,000.
  clock->Advance(std::chrono::milliseconds(-1000));  // ticks never run backwards
  EXPECT_EQ(CurrentClock().Ticks(), 60'000u);
  InstallClock(nullptr);
  EXPECT_NE(&CurrentClock(), clock.get());
}

TEST(FixedClockTest, SafeToShareBetweenThreads) {
  auto clock = std::make_shared<FixedClock>(std::chrono::system_clock::time_point{});
  InstallClock(clock);
  // 1000 one-millisecond sleeps run against 1000 reads of Now from the main thread. A total of
  // exactly 1000 ticks shows that no sleep was lost.
  std::thread sleeper([] {
    for (int i = 0; i < 1000; ++i) {
      SleepMs(1);
    }
  });
  for (int i = 0; i < 1000; ++i) {
    (void)CurrentClock().Now();
  }
  sleeper.join();
  EXPECT_EQ(clock->Ticks(), 1000u);
  InstallClock(nullptr);
}

TEST(ClockWaitTest, SystemClockWakesAtOnceWhenWokenAndTimesOutOtherwise) {
  std::mutex mutex;
  std::condition_variable wake;
  bool flag = false;
  // The flag is set under the mutex before notify_all, so the waiter's predicate sees it once
  // woken.
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      const std::lock_guard lock(mutex);
      flag = true;
    }
    wake.notify_all();
  });
  std::unique_lock lock(mutex);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(CurrentClock().WaitFor(wake, lock, std::chrono::seconds(30), [&] { return flag; }));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  lock.unlock();
  waker.join();

  lock.lock();
  // The predicate never holds, so the system clock returns false after its 10 ms.
  EXPECT_FALSE(
      CurrentClock().WaitFor(wake, lock, std::chrono::milliseconds(10), [] { return false; }));
}

TEST(ClockWaitTest, FixedClockLetsTheWaitPassAtOnce) {
  const auto start = std::chrono::system_clock::time_point{} + std::chrono::hours(1);
  auto clock = std::make_shared<FixedClock>(start);
  InstallClock(clock);
  std::mutex mutex;
  std::condition_variable wake;
  std::unique_lock lock(mutex);
  // The predicate never holds, so the fixed clock returns false at once and moves Now forward by
  // the full five minutes.
  EXPECT_FALSE(CurrentClock().WaitFor(wake, lock, std::chrono::minutes(5), [] { return false; }));
  EXPECT_EQ(CurrentClock().Now(), start + std::chrono::minutes(5));
  EXPECT_TRUE(CurrentClock().WaitFor(wake, lock, std::chrono::minutes(5), [] { return true; }));
  EXPECT_EQ(CurrentClock().Now(), start + std::chrono::minutes(5));  // woken: no time passes
  InstallClock(nullptr);
}

}  // namespace
}  // namespace krv
