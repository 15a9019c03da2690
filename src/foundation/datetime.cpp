/*
 * Formats and checks local dates and times. Every reading of now goes through CurrentClock(), so a
 * test's fixed clock decides the result, and localtime_r turns seconds into local fields. Loose
 * date texts are cut into year, month and day pieces, read with LeadingNumber and checked with
 * IsValidDate before any arithmetic. SortLogFileNames orders file names by the text
 * NormalizeDateText makes of them.
 */
#include "foundation/datetime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "foundation/clock.h"

namespace krv {
namespace {

std::tm ToLocal(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

std::tm LocalNow() {
  return ToLocal(std::chrono::system_clock::to_time_t(CurrentClock().Now()));
}

std::string DateText(const std::tm& local) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return buffer;
}

std::string TimeText(const std::tm& local) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

// The leading decimal number of a piece, as atoi reads it but without overflow: "7日"
// gives 7, a piece without digits 0.
int LeadingNumber(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) {
    negative = piece[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) {
    // Clamping at 1e9 at each step keeps the value in long long and the result within int, so
    // "99999999999" gives 1000000000 and "-12x" gives -12.
    value = std::min<long long>(value * 10 + (piece[i] - '0'), 1'000'000'000);
  }
  return static_cast<int>(negative ? -value : value);
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::string GetDateText() {
  return DateText(LocalNow());
}

std::string GetTimeText() {
  return TimeText(LocalNow());
}

std::string GetDateTimeText() {
  const std::tm local = LocalNow();
  return DateText(local) + " " + TimeText(local);
}

int DaysSince(std::string_view date_text) {
  // Without a "-" the text is refused at once, even a text that uses only 年, 月 and 日 as
  // separators.
  if (date_text.find('-') == std::string_view::npos) {
    return 0;
  }
  std::string text = ReplaceAllText(date_text, "年", "-");
  text = ReplaceAllText(text, "月", "-");
  text = ReplaceAllText(text, "日", "-");
  text = TextBefore(text, " ");
  TextList pieces;
  if (SplitText(text, "-", pieces, true, 1) < 3) {
    return 0;
  }
  const int year = LeadingNumber(pieces[0]);
  const int month = LeadingNumber(pieces[1]);
  const int day = LeadingNumber(pieces[2]);
  // Checking the range before mktime keeps tm_year non-negative and refuses days such as February
  // 31, which mktime would roll over into March.
  if (year < 1900 || !IsValidDate(month, year, day)) {
    return 0;
  }
  std::tm midnight{};
  midnight.tm_year = year - 1900;
  midnight.tm_mon = month - 1;
  midnight.tm_mday = day;
  midnight.tm_isdst = -1;
  const std::time_t then = std::mktime(&midnight);
  if (then == static_cast<std::time_t>(-1)) {
    return 0;
  }
  const std::time_t now = std::chrono::system_clock::to_time_t(CurrentClock().Now());
  // Division truncates toward zero. For yesterday's date with now at 10:00 the gap is 34 hours,
  // giving 1; for tomorrow's date the gap is -14 hours, giving 0.
  return static_cast<int>((now - then) / 86400);
}

bool IsValidDate(int month, int year, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    return false;
  }
  if (month == 2) {
    return day <= (IsLeapYear(year) ? 29 : 28);
  }
  if (month == 4 || month == 6 || month == 9 || month == 11) {
    return day <= 30;
  }
  return true;
}

int MakeMinuteStamp(int year, int month, int day, int hour, int minute) {
  // month * 31 + day runs from 32 to 403 and each year adds 372, so stamps keep the order of real
  // times: 31 December gives year * 372 + 403 and the next 1 January year * 372 + 404. For
  // 2026-03-07 09:05 the stamp is 1085432225, within int.
  return ((year * 372 + month * 31 + day) * 24 + hour) * 60 + minute;
}

int GetMinuteStamp() {
  const std::tm local = LocalNow();
  return MakeMinuteStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min);
}

std::string NormalizeDateText(std::string_view date_text) {
  std::string text = ReplaceAllText(date_text, "年", "-");
  text = ReplaceAllText(text, "月", "-");
  const std::size_t blank = FindText(text, " ");
  // Without a blank the text is cut to its first 10 bytes, the length of YYYY-MM-DD. "2026-3-7
  // 10:00" is cut to "2026-3-7" and becomes "2026-03-07"; only one-digit pieces get a leading
  // zero.
  text.resize(blank != std::string::npos ? blank : std::min<std::size_t>(text.size(), 10));
  TextList pieces;
  SplitText(text, "-", pieces, true, 1);
  if (pieces.size() < 3) {
    return std::string(date_text);
  }
  if (pieces.size() > 3) {
    return text;
  }
  std::string normal = pieces[0];
  for (std::size_t i = 1; i < 3; ++i) {
    normal.push_back('-');
    if (pieces[i].size() == 1 && std::isdigit(static_cast<unsigned char>(pieces[i][0]))) {
      normal.push_back('0');
    }
    normal.append(pieces[i]);
  }
  return normal;
}

void SortLogFileNames(TextList& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    std::string key = name;
    ToLowerText(key);
    // The key drops case and every "tsm" and ".log", so names that differ only in these sort by
    // their date text alone.
    key = RemoveAllText(RemoveAllText(key, "tsm"), ".log");
    keyed.emplace_back(NormalizeDateText(key), std::move(name));
  }
  // The descending comparison puts the latest YYYY-MM-DD first, and stable_sort keeps equal keys
  // in their given order. Keys that are not normalized dates compare as plain text.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  names.clear();
  for (auto& [key, name] : keyed) {
    names.push_back(std::move(name));
  }
}

bool IsValidDayText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  const int year = LeadingNumber(text.substr(0, 4));
  return year >= 1900 &&
         IsValidDate(LeadingNumber(text.substr(5, 2)), year, LeadingNumber(text.substr(8, 2)));
}

void GetFileStamp(const std::string& path, std::string& stamp, std::string& date) {
  stamp = "14700";
  date.clear();
  if (path.empty()) {
    return;
  }
  std::time_t created = 0;
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_CTIME, &info) == 0) {
    // statx is asked for the birth time. A file system that doesn't report it leaves STATX_BTIME
    // out of the mask, and the change time is used instead. When statx itself fails, the change
    // time from stat is the last resort.
    created = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
  } else {
    struct stat fallback {};
    if (stat(path.c_str(), &fallback) != 0) {
      return;
    }
    created = fallback.st_ctime;
  }
  const std::tm local = ToLocal(created);
  char buffer[64];
  // The fields are unpadded, so the length of the stamp varies with the date, and the date reads
  // like 2026-3-7.
  std::snprintf(buffer, sizeof buffer, "%d%d%d%d%d", local.tm_wday, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  stamp = buffer;
  std::snprintf(buffer, sizeof buffer, "%d-%d-%d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  date = buffer;
}

}  // namespace krv
