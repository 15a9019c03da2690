// Fixed text forms of dates and times, all in local time and read from CurrentClock().
#pragma once

#include <string>
#include <string_view>

#include "foundation/text.h"

namespace krv {

std::string GetDateText();      // 2026-03-07
std::string GetTimeText();      // 09:05:00
std::string GetDateTimeText();  // 2026-03-07 09:05:00

// Whole days from local midnight of the given date to now; 0 for an unusable text. The
// text must hold a "-"; "年", "月" and "日" then count as separators too, and everything
// from the first blank is ignored. Year 1900 or later.
int DaysSince(std::string_view date_text);

// Month 1..12, day within the month (leap years counted).
bool IsValidDate(int month, int year, int day);

// ((year * 372 + month * 31 + day) * 24 + hour) * 60 + minute: every month 31 days.
int MakeMinuteStamp(int year, int month, int day, int hour, int minute);
int GetMinuteStamp();  // of now

// YYYY-MM-DD from loose date texts ("2026年3月7日", "2026-3-7 10:00"); unchanged when
// fewer than three pieces.
std::string NormalizeDateText(std::string_view date_text);

// Log file names by the date inside them, latest first.
void SortLogFileNames(TextList& names);

// True only for an exact YYYY-MM-DD text naming a real date of year 1900 or later: the one check a
// date from a server passes before it becomes part of a file name.
bool IsValidDayText(std::string_view text);

// Creation (or, where the file system doesn't keep it, change) time of a file or
// folder: stamp "%d%d%d%d%d" of (weekday, month, day, hour, minute) and date
// "%d-%d-%d"; stamp "14700" when it can't be read.
void GetFileStamp(const std::string& path, std::string& stamp, std::string& date);

}  // namespace krv
