/*
 * Reads the scan concurrency setting, with a default and clamping, and times a cycle's pop-up
 * showings from when results arrived and when the first unshown text came.
 */
#include "monitor/scan_concurrency.h"

#include <algorithm>

#include "channel/decimal_text.h"
#include "monitor/scan_notices.h"
#include "system/ini_reader.h"

namespace krv {

int ParseScanConcurrency(std::string_view text) {
  // Where a number reading would find no digit, the setting is taken as absent.
  const std::size_t start = text.find_first_not_of(" \t");
  const std::size_t digit =
      start != std::string_view::npos && (text[start] == '-' || text[start] == '+') ? start + 1
                                                                                    : start;
  // " 12" passes, "-3" passes and is clamped to 1, while "abc" or "" give 16.
  if (digit >= text.size() || text[digit] < '0' || text[digit] > '9') {
    return kDefaultScanConcurrency;
  }
  return std::clamp(ReadDecimalLikeAtoi(text), 1, kMaxScanConcurrency);
}

int ReadScanConcurrency(const CIniReader& ini) {
  return ParseScanConcurrency(ini.ReadValue("System", kScanConcurrencyKey));
}

std::size_t PopupBatch::Showable() const {
  return std::min(texts_.size(), kMaxPopupNotices);
}

void PopupBatch::AddResult(const TextList& texts, TimePoint now) {
  last_result_ = now;
  for (const std::string& text : texts) {
    if (texts_.size() >= kMaxPopupNotices) {
      break;
    }
    // Only the first text after everything was shown starts the longest-wait clock.
    if (texts_.size() == shown_) {
      first_waiting_ = now;
    }
    texts_.push_back(text);
  }
}

std::optional<PopupBatch::TimePoint> PopupBatch::NextDue() const {
  if (Showable() == shown_) {
    return std::nullopt;
  }
  // Due at whichever comes first: 500 ms after the last result or 2000 ms after the first unshown
  // text.
  return std::min(last_result_ + kQuiet, first_waiting_ + kLongest);
}

std::optional<TextList> PopupBatch::TakeDue(TimePoint now, bool cycle_over) {
  const std::optional<TimePoint> due = NextDue();
  // At the cycle's end, anything unshown is handed over at once; the list always starts from the
  // first text.
  if (!due || (!cycle_over && now < *due)) {
    return std::nullopt;
  }
  shown_ = Showable();
  return TextList(texts_.begin(), texts_.begin() + static_cast<std::ptrdiff_t>(shown_));
}

}  // namespace krv
