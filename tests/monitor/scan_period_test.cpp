/*
 * Tests the pure helpers behind the scan period. They cover how the configured request rate
 * becomes a wait, how the remaining wait is written as countdown text, when that text reaches the
 * view, and how a server list cell splits into address and note.
 */
#include "monitor/scan_period.h"

#include <gtest/gtest.h>

#include "monitor/recording_view.h"
#include "monitor/scan_cycle.h"

namespace krv {
namespace {

// Only the rates 1, 3 and 5 get their own period. Any other text, empty included, falls back to
// 60000 ms, while " 5" shows that a leading blank is accepted.
TEST(ScanPeriodTest, OnlyOneThreeOrFiveMinutesElseOneMinute) {
  const struct {
    const char* rate;
    int period_ms;
  } cases[] = {{"1", 60000}, {"3", 180000}, {"5", 300000}, {"2", 60000},   {"", 60000},
               {"0", 60000}, {"10", 60000}, {"-5", 60000}, {"abc", 60000}, {" 5", 300000}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseScanPeriod(c.rate), c.period_ms) << '"' << c.rate << '"';
  }
}

// Seconds are truncated, so 60999 ms is still 60 seconds. The minute form only starts at 61000 ms.
// For example, 299500 ms gives 299 s, which is 4 minutes 59 seconds.
TEST(FormatCountdownTest, MinutesOnlyAboveSixtyWholeSeconds) {
  const struct {
    int remaining_ms;
    const char* text;
  } cases[] = {
      {60000, "60秒后再次扫描..."},    {60999, "60秒后再次扫描..."},
      {61000, "1分1秒后再次扫描..."},  {299500, "4分59秒后再次扫描..."},
      {300000, "5分0秒后再次扫描..."}, {500, "0秒后再次扫描..."},
      {0, "0秒后再次扫描..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCountdown(c.remaining_ms), c.text) << c.remaining_ms;
  }
}

TEST(ShowCountdownTest, WritesTheStatusLineOnlyWhenServersAreListed) {
  test::RecordingView empty;
  ShowCountdown(empty, 61000);
  EXPECT_TRUE(empty.events().empty());

  test::RecordingView listed({" 10.0.0.5"});
  ShowCountdown(listed, 61000);
  EXPECT_EQ(listed.GetStatusText(), "1分1秒后再次扫描...");
}

// Blanks anywhere in the address are dropped, and everything from the first full-width opening
// parenthesis is the note. A cell with only a note therefore yields an empty address.
TEST(AddressCellTest, AddressIsReadWithoutBlanksAndNote) {
  const struct {
    const char* cell;
    const char* address;
  } cases[] = {{" 10.0.0.5", "10.0.0.5"},
               {" 10.0.0.5（生产机）", "10.0.0.5"},
               {" 10. 0.0.5 （备注（二））", "10.0.0.5"},
               {"（只有备注）", ""},
               {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadServerAddress(c.cell), c.address) << c.cell;
  }
}

TEST(AddressCellTest, NoteFollowsInFullWidthParentheses) {
  EXPECT_EQ(MakeAddressCell("10.0.0.5", "生产机"), " 10.0.0.5（生产机）");
  EXPECT_EQ(MakeAddressCell("10.0.0.5", ""), " 10.0.0.5");
}

}  // namespace
}  // namespace krv
