/*
 * Serves one process-wide Clock. CurrentClock returns the clock installed last or, when there is
 * none, one backed by the system's clocks. FixedClock's time moves only when Advance, Sleep,
 * WaitFor or Set change it.
 */
#include "foundation/clock.h"

#include <atomic>
#include <thread>
#include <vector>

namespace krv {
namespace {

class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  std::uint64_t Ticks() override {
    // Milliseconds of the steady clock, which does not jump with wall-clock changes; its epoch is
    // arbitrary, so only differences mean anything.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

std::atomic<Clock*>& InstalledClock() {
  static std::atomic<Clock*> clock{nullptr};
  return clock;
}

}  // namespace

Clock& CurrentClock() {
  Clock* installed = InstalledClock().load(std::memory_order_acquire);
  return installed != nullptr ? *installed : TheSystemClock();
}

void InstallClock(std::shared_ptr<Clock> clock) {
  static std::mutex mutex;
  // Every installed clock is kept until exit, so a reference that CurrentClock handed out before a
  // later install never dangles. Installing nullptr goes back to the system clock.
  static std::vector<std::shared_ptr<Clock>> kept_alive;
  const std::lock_guard lock(mutex);
  InstalledClock().store(clock.get(), std::memory_order_release);
  if (clock) {
    kept_alive.push_back(std::move(clock));
  }
}

bool Clock::WaitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                    std::chrono::milliseconds duration, const std::function<bool()>& woken) {
  // Returns the predicate's value when the wait ends, so false means the time ran out with woken
  // still false.
  return wake.wait_for(lock, duration, woken);
}

void SleepMs(int milliseconds) {
  // Negative durations become 0.
  CurrentClock().Sleep(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
}

FixedClock::FixedClock(std::chrono::system_clock::time_point now) : now_(now) {}

std::chrono::system_clock::time_point FixedClock::Now() {
  const std::lock_guard lock(mutex_);
  return now_;
}

std::uint64_t FixedClock::Ticks() {
  const std::lock_guard lock(mutex_);
  return ticks_;
}

bool FixedClock::WaitFor(std::condition_variable&, std::unique_lock<std::mutex>&,
                         std::chrono::milliseconds duration, const std::function<bool()>& woken) {
  if (woken()) {
    return true;
  }
  // No real wait: the whole duration passes at once and the predicate is asked again; the lock and
  // condition variable go unused.
  Advance(duration);
  return woken();
}

void FixedClock::Sleep(std::chrono::milliseconds duration) {
  Advance(duration);
}

void FixedClock::Advance(std::chrono::milliseconds duration) {
  const std::lock_guard lock(mutex_);
  now_ += duration;
  // Ticks never run backwards, like a real tick count.
  if (duration.count() > 0) {
    ticks_ += static_cast<std::uint64_t>(duration.count());
  }
}

void FixedClock::Set(std::chrono::system_clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // Ticks are left unchanged, so setting the time back does not make them run backwards.
  now_ = now;
}

}  // namespace krv
