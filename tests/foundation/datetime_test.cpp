/*
 * Date and time helpers read the clock installed by ScopedClock, which sets local calendar fields.
 * Day counts run from local midnight, and unparseable or impossible dates give 0. The minute stamp
 * counts every month as 31 days, and normalization pads the date and cuts it to ten characters.
 * Log file names are sorted newest first by the date inside them, and GetFileStamp reads a file's
 * stamp and date, giving a fixed failure stamp when the file is missing.
 */
#include "foundation/datetime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/test_support.h"

namespace krv {
namespace {

using test::ScopedClock;

TEST(DateTextTest, PaddedLocalDateAndTime) {
  ScopedClock clock(2026, 3, 7, 9, 5, 0);
  EXPECT_EQ(GetDateText(), "2026-03-07");
  EXPECT_EQ(GetTimeText(), "09:05:00");
  EXPECT_EQ(GetDateTimeText(), "2026-03-07 09:05:00");
  clock.Set(2026, 12, 31, 23, 59, 58);
  EXPECT_EQ(GetDateTimeText(), "2026-12-31 23:59:58");
}

TEST(DaysSinceTest, WholeDaysFromLocalMidnight) {
  // At 00:30 on 8 March, the 10:00 of the previous day is still one whole day back, because
  // counting starts at local midnight.
  ScopedClock clock(2026, 3, 8, 0, 30, 0);
  struct Case {
    const char* text;
    int days;
  } const cases[] = {
      {"2026-03-07 10:00:00", 1},
      {"2026-03-08", 0},
      {"2026-3-1", 7},
      {"2026-02-28", 8},
      {"2025-03-08", 365},
      {"2026\xC4\xEA"
       "3\xD4\xC2"
       "1-",
       7},  // 2026年3月1- : has a "-"
      {"2026\xC4\xEA"
       "3\xD4\xC2"
       "1\xC8\xD5",
       0},  // 2026年3月1日 : no "-"
      {"20260307", 0},
      {"2026-02-30", 0},
      {"1899-12-31", 0},
      {"2026-03", 0},
      {"", 0},
      {"x-y-z", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysSince(c.text), c.days) << c.text;
  }
}

TEST(IsValidDateTest, MonthLengthsAndLeapYears) {
  struct Case {
    int month, year, day;
    bool valid;
  } const cases[] = {
      {2, 2024, 29, true}, {2, 2023, 29, false}, {2, 1900, 29, false},  {2, 2000, 29, true},
      {4, 2026, 30, true}, {4, 2026, 31, false}, {11, 2026, 31, false}, {12, 2026, 31, true},
      {0, 2026, 1, false}, {13, 2026, 1, false}, {1, 2026, 0, false},   {1, 2026, 32, false},
  };
  // Covers the 100- and 400-year leap rules and the 0 and 13 month bounds.
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDate(c.month, c.year, c.day), c.valid)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(MinuteStampTest, EveryMonthCountsThirtyOneDays) {
  // Day 31 of one month and day 1 of the next are exactly one stamp day apart.
  EXPECT_EQ(MakeMinuteStamp(2026, 2, 1, 10, 0) - MakeMinuteStamp(2026, 1, 31, 10, 0), 1440);
  // Across a short month the stamp jumps: 28 Feb to 1 Mar is four stamp days.
  EXPECT_EQ(MakeMinuteStamp(2026, 3, 1, 0, 0) - MakeMinuteStamp(2026, 2, 28, 0, 0), 4 * 1440);
  EXPECT_EQ(MakeMinuteStamp(2027, 1, 1, 0, 0) - MakeMinuteStamp(2026, 12, 31, 23, 59), 1);
  EXPECT_EQ(MakeMinuteStamp(2026, 3, 7, 9, 5), ((2026 * 372 + 3 * 31 + 7) * 24 + 9) * 60 + 5);

  // GetMinuteStamp uses the installed clock, so moving it one day across a month boundary adds
  // 1440.
  ScopedClock clock(2026, 1, 31, 10, 0, 0);
  const int before = GetMinuteStamp();
  clock.Set(2026, 2, 1, 10, 0, 0);
  EXPECT_EQ(GetMinuteStamp() - before, 1440);
}

TEST(NormalizeDateTextTest, BringsLooseDatesToYyyyMmDd) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"2026-3-7", "2026-03-07"},
      {"2026-03-07", "2026-03-07"},
      {"2026-3-7 10:00", "2026-03-07"},
      {"2026\xC4\xEA"
       "3\xD4\xC2"
       "7",
       "2026-03-07"},                   // 2026年3月7
      {"2026-12-25xyz", "2026-12-25"},  // cut to 10 characters
      {"2026-3", "2026-3"},             // fewer than three pieces
      {"abc", "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeDateText(c.text), c.expected) << c.text;
  }
}

TEST(SortLogFileNamesTest, LatestFirstByTheDateInTheName) {
  // Names differ in case and padding; the sort uses the date's value, so 3-7 falls after 03-10.
  TextList names = {"tsm2026-3-7.log", "TSM2026-12-01.LOG", "tsm2025-12-31.log",
                    "tsm2026-03-10.log"};
  SortLogFileNames(names);
  EXPECT_EQ(names, (TextList{"TSM2026-12-01.LOG", "tsm2026-03-10.log", "tsm2026-3-7.log",
                             "tsm2025-12-31.log"}));
}

TEST(IsValidDayTextTest, ExactRealDatesOnly) {
  struct Case {
    const char* text;
    bool valid;
  } const cases[] = {
      {"2026-03-07", true},   {"2024-02-29", true},   {"2023-02-29", false}, {"2026-3-7", false},
      {"2026-03-07 ", false}, {"../../etc/x", false}, {"2026/03/07", false}, {"2026-13-01", false},
      {"0000-01-01", false},  {"+026-03-07", false},  {"", false},
  };
  for (const Case& c : cases) {
    // Only exact YYYY-MM-DD text for a real date passes, which excludes path pieces, other
    // separators and year 0000.
    EXPECT_EQ(IsValidDayText(c.text), c.valid) << c.text;
  }
}

TEST(GetFileStampTest, StampAndDateOfAnExistingFolder) {
  test::TempDir temp;
  std::string stamp;
  std::string date;
  GetFileStamp(temp.path(), stamp, date);
  // Only requires a stamp other than the failure value, not a particular one.
  EXPECT_NE(stamp, "14700");
  // The folder was made just now: its date is today's, without padding.
  const std::string today = GetDateText();
  EXPECT_EQ(NormalizeDateText(date), today);
}

TEST(GetFileStampTest, MissingFileGivesTheFailureStamp) {
  std::string stamp = "x";
  std::string date = "y";
  // Both outputs are overwritten, the date with an empty string, rather than left holding "x" and
  // "y".
  GetFileStamp("/nonexistent/krv/file", stamp, date);
  EXPECT_EQ(stamp, "14700");
  EXPECT_EQ(date, "");
}

}  // namespace
}  // namespace krv
