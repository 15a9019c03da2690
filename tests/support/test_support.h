// Helpers every suite may use: small exchange bounds, a temporary folder that also
// serves as the app folder, a fixed local time, and raw file access that bypasses the
// text-mode conversions.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "channel/exchange_limits.h"
#include "foundation/clock.h"

namespace krv::test {

// The instant of a local date and time (in the TZ the tests run with).
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour = 0,
                                                int minute = 0, int second = 0);

// Pauses and bounds small enough that a silent or refusing server costs milliseconds.
inline ExchangeLimits SmallLimits() {
  ExchangeLimits limits;
  limits.connect_pause_ms = 20;
  limits.retry_pause_ms = 20;
  limits.reply_idle_ms = 150;
  limits.total_ms = 20000;
  return limits;
}

// A fresh folder under the system's temporary folder, removed with everything in it at
// the end of its life. While it lives it is the app folder (SetAppDir).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending with "/".
  const std::string& path() const { return path_; }
  // path() + name.
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// A test fixture with a TempDir as temp_.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir temp_;
};

// Installs a FixedClock at the given local date and time for its lifetime; the system
// clock is back afterwards.
class ScopedClock {
 public:
  ScopedClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

  FixedClock& clock() { return *clock_; }
  void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

 private:
  std::shared_ptr<FixedClock> clock_;
};

// The bytes of a file as they are on disk; empty when it can't be read.
std::string ReadRawFile(const std::string& path);
// Writes the bytes as they are; fails the running test when that is impossible.
void WriteRawFile(const std::string& path, const std::string& bytes);

}  // namespace krv::test
