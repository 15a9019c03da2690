// How many servers a scan cycle asks at the same time, and when the pop-up shows the
// notifications of a cycle whose servers answer at different times.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "foundation/text.h"

namespace krv {

class CIniReader;

// [System] ScanConcurrency of the settings ini file: servers asked at once. 1 asks them
// strictly one after the other.
inline constexpr std::string_view kScanConcurrencyKey = "ScanConcurrency";
inline constexpr int kDefaultScanConcurrency = 16;
inline constexpr int kMaxScanConcurrency = 64;

// The setting read like a number; empty or not a number gives the default, anything
// beyond the bounds the nearest bound.
int ParseScanConcurrency(std::string_view text);
int ReadScanConcurrency(const CIniReader& ini);

// The notifications of one cycle on their way to the pop-up, which shows at most four.
// A cycle with servers that take long (or never answer) shows what has arrived once the
// answers have stopped coming for a short quiet time, or once a notification has waited
// a little longer; a notification that arrives later is added to the pop-up until the
// four are there. The pop-up's list is replaced at each showing, so every showing hands
// over all the cycle's texts so far.
class PopupBatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kQuiet{500};
  static constexpr std::chrono::milliseconds kLongest{2000};

  // One server's result was taken, with the notifications it brought.
  void AddResult(const TextList& texts, TimePoint now);
  // The texts to show now, if a showing is due: always at the end of the cycle.
  std::optional<TextList> TakeDue(TimePoint now, bool cycle_over);
  // When the next showing falls due without any further result; nothing while there
  // is nothing new to show.
  std::optional<TimePoint> NextDue() const;

 private:
  std::size_t Showable() const;

  TextList texts_;  // the first four of the cycle
  std::size_t shown_ = 0;
  TimePoint last_result_{};
  TimePoint first_waiting_{};
};

}  // namespace krv
