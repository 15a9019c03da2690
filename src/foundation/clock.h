// The one source of "now" and of pauses for the whole core, so tests can fix the time
// and skip the waits of the bounded retries.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace krv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  // Milliseconds since an arbitrary start, like a tick count.
  virtual std::uint64_t Ticks() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // Waits on wake (lock held by the caller) until woken() holds or the duration has
  // passed; returns woken(). A clock that doesn't really wait lets the time pass at once.
  virtual bool WaitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                       std::chrono::milliseconds duration, const std::function<bool()>& woken);
};

// The process-wide clock; the system clock unless a test installed another.
Clock& CurrentClock();

// Installs a clock for the process (nullptr restores the system clock). A clock once
// installed is kept alive until exit, so a reference another thread still holds never
// dangles; tests install only a handful.
void InstallClock(std::shared_ptr<Clock> clock);

// Shorthand for CurrentClock().Sleep.
void SleepMs(int milliseconds);

// A clock that stands still until told to move; Sleep advances it without waiting.
// Safe to use from several threads.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point now);
  std::chrono::system_clock::time_point Now() override;
  std::uint64_t Ticks() override;
  void Sleep(std::chrono::milliseconds duration) override;
  bool WaitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
               std::chrono::milliseconds duration, const std::function<bool()>& woken) override;
  void Advance(std::chrono::milliseconds duration);
  void Set(std::chrono::system_clock::time_point now);

 private:
  std::mutex mutex_;
  std::chrono::system_clock::time_point now_;
  std::uint64_t ticks_ = 0;
};

}  // namespace krv
