#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "monitor/scan_concurrency.h"

namespace krv {
namespace {

using std::chrono::milliseconds;

TEST(ScanConcurrencyTest, SettingIsReadLikeANumberWithinItsBounds) {
  const std::pair<const char*, int> cases[] = {
      {"", 16},  {"abc", 16}, {" 4", 4},  {"1", 1},  {"0", 1},
      {"-3", 1}, {"64", 64},  {"65", 64}, {"8x", 8},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseScanConcurrency(text), expected) << text;
  }
}

// Results arrive at given times (ms from the cycle's start), each with its texts; the
// pop-up is looked at after each and at the given look times, then at the end.
TEST(PopupBatchTest, ShowsWhatArrivedOnceAnswersPauseAndAddsLaterOnesUpToFour) {
  struct Arrival {
    int at_ms;
    std::vector<std::string> texts;
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    int look_ms;  // one more look after the arrivals, before the end
    std::vector<std::vector<std::string>> showings;
  };
  const Case cases[] = {
      {"all at once, then the end", {{10, {"a"}}, {20, {"b"}}}, 30, {{"a", "b"}}},
      {"quiet after the answers", {{10, {"a"}}, {20, {"b"}}}, 520, {{"a", "b"}}},
      {"a late arrival is added", {{10, {"a"}}, {600, {"b"}}}, 1200, {{"a"}, {"a", "b"}}},
      {"answers keep coming: shown after the longest wait",
       {{0, {"a"}}, {400, {}}, {800, {}}, {1200, {}}, {1600, {}}, {2000, {"b"}}},
       2100,
       {{"a"}, {"a", "b"}}},
      {"no more than four",
       {{0, {"a", "b", "c"}}, {600, {"d", "e"}}, {1200, {"f"}}},
       1800,
       {{"a", "b", "c"}, {"a", "b", "c", "d"}}},
      {"nothing to show", {{10, {}}, {20, {}}}, 900, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    PopupBatch batch;
    std::vector<std::vector<std::string>> showings;
    const auto look = [&](int at_ms, bool over) {
      if (auto due = batch.TakeDue(start + milliseconds(at_ms), over)) {
        showings.push_back(*due);
      }
    };
    for (const Arrival& arrival : c.arrivals) {
      look(arrival.at_ms, false);  // the wait before this result ran to here
      batch.AddResult(arrival.texts, start + milliseconds(arrival.at_ms));
      look(arrival.at_ms, false);
    }
    look(c.look_ms, false);
    look(c.look_ms + 1, true);
    EXPECT_EQ(showings, c.showings);
    EXPECT_EQ(batch.NextDue(), std::nullopt);
  }
}

}  // namespace
}  // namespace krv
