// Paging, row numbering and the texts both day-log viewers share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "viewers/viewer_view.h"

namespace krv {

inline constexpr int kViewerPageSize = 30;

// "详细日志管理器 - Korvan·Tesmo【企业版】", followed by "(" + progress + ")" while a
// progress text is set.
std::string MakeViewerTitle(std::string_view progress);

// Pages needed for count items, 30 per page (0 for none).
int CountPages(std::size_t count);

// "%d", with a "0" in front of a single digit: 01 ... 09, 10, 11 ...
std::string FormatRowNumber(int number);

// "页码:%d/%d,显示第%d-%d条,总 %d 条."
std::string FormatPageStatus(int page, int page_count, int first, int last, std::size_t total);

// The detail text of an entry row, one "name:value" pair per column, blank lines between.
std::string MakeEntryDetailText(const EntryRow& row);

// Lowers ASCII letters for display; the second byte of a double-byte character is kept
// as it is, so Chinese text stays intact.
std::string LowerLettersForDisplay(std::string_view text);

enum class PageLink { First, Previous, Next, Last };

// The page state behind the four paging links.
class PageCursor {
 public:
  int current() const { return current_; }
  int count() const { return count_; }
  int shown() const { return shown_; }

  // Back to page 1 of count pages.
  void Reset(int count);
  void SetCount(int count) { count_ = count; }
  void SetCurrent(int page) { current_ = page; }
  // Moves the current page as the link says, within 1 .. the page count; true when the
  // result differs from the page shown, which is then to be shown.
  bool Follow(PageLink link);
  void MarkShown(int page) { shown_ = page; }

 private:
  int current_ = 1;
  int count_ = 0;
  int shown_ = 0;
};

}  // namespace krv
