// A clock for tests of waits that must end early: every interruptible wait really waits,
// but for much longer than asked, and is recorded as woken or timed out. A wait that a
// stop or a scan-now request ends is therefore seen as woken, whatever the machine's
// speed; one that nothing woke shows as timed out after the stretch, not as a hang.
// Sleeps pass at once.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/clock.h"
#include "support/test_support.h"

namespace krv::test {

class WakeRecordingClock : public FixedClock {
 public:
  static constexpr std::chrono::seconds kStretch{30};

  WakeRecordingClock() : FixedClock(LocalTime(2024, 5, 1, 10)) {}

  bool WaitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
               std::chrono::milliseconds duration, const std::function<bool()>& woken) override {
    {
      const std::lock_guard record(mutex_);
      ++begun_;
    }
    begun_changed_.notify_all();
    const bool was_woken =
        wake.wait_for(lock, std::max<std::chrono::milliseconds>(duration, kStretch), woken);
    if (!was_woken) {
      Advance(duration);
    }
    const std::lock_guard record(mutex_);
    outcomes_.push_back(was_woken);
    return was_woken;
  }

  // Waits (up to patience) until count waits have begun; the caller of the clock holds
  // its own lock until its wait really waits, so a wake sent after this is not missed.
  bool WaitForWaitsBegun(int count, std::chrono::milliseconds patience) {
    std::unique_lock record(mutex_);
    return begun_changed_.wait_for(record, patience, [&] { return begun_ >= count; });
  }

  // true for each wait that was woken, false for each that timed out, in order.
  std::vector<bool> outcomes() const {
    const std::lock_guard record(mutex_);
    return outcomes_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable begun_changed_;
  int begun_ = 0;
  std::vector<bool> outcomes_;
};

// Installs a WakeRecordingClock for its lifetime.
class ScopedWakeRecordingClock {
 public:
  ScopedWakeRecordingClock() : clock_(std::make_shared<WakeRecordingClock>()) {
    InstallClock(clock_);
  }
  ~ScopedWakeRecordingClock() { InstallClock(nullptr); }
  ScopedWakeRecordingClock(const ScopedWakeRecordingClock&) = delete;
  ScopedWakeRecordingClock& operator=(const ScopedWakeRecordingClock&) = delete;

  WakeRecordingClock& clock() { return *clock_; }

 private:
  std::shared_ptr<WakeRecordingClock> clock_;
};

}  // namespace krv::test
