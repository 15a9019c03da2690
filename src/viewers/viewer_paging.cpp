/*
 * Implements the titles, status texts, row numbers and page arithmetic shared by the day-log
 * viewers. PageCursor keeps the current page, the page count and the page last shown, so Follow
 * can tell whether a link leads to a page not yet displayed.
 */
#include "viewers/viewer_paging.h"

#include <algorithm>

#include "foundation/text.h"

namespace krv {

std::string MakeViewerTitle(std::string_view progress) {
  std::string title = "详细日志管理器 - Korvan·Tesmo【企业版】";
  if (!progress.empty()) {
    title += "(";
    title += progress;
    title += ")";
  }
  return title;
}

int CountPages(std::size_t count) {
  // Rounds up: 30 items give 1 page, 31 give 2, and 0 give 0.
  return static_cast<int>((count + kViewerPageSize - 1) / kViewerPageSize);
}

std::string FormatRowNumber(int number) {
  std::string text = std::to_string(number);
  if (text.size() == 1) {
    text.insert(0, "0");
  }
  return text;
}

std::string FormatPageStatus(int page, int page_count, int first, int last, std::size_t total) {
  return "页码:" + std::to_string(page) + "/" + std::to_string(page_count) + ",显示第" +
         std::to_string(first) + "-" + std::to_string(last) + "条,总 " + std::to_string(total) +
         " 条.";
}

std::string MakeEntryDetailText(const EntryRow& row) {
  return "序号:" + row[0] + "\n\n日期:" + row[1] + "\n\n时间:" + row[2] + "\n\n来源:" + row[3] +
         "\n\n操作:" + row[4] + "\n\n详细:" + row[5];
}

std::string LowerLettersForDisplay(std::string_view text) {
  std::string lowered(text);
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    // A lead byte starts a double-byte character, so its trail byte is skipped; otherwise a trail
    // byte in the 'A'..'Z' range would be altered.
    if (IsLeadByte(lowered[i])) {
      ++i;
    } else if (lowered[i] >= 'A' && lowered[i] <= 'Z') {
      lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
    }
  }
  return lowered;
}

void PageCursor::Reset(int count) {
  current_ = 1;
  count_ = count;
}

bool PageCursor::Follow(PageLink link) {
  int target = current_;
  switch (link) {
    case PageLink::First:
      target = 1;
      break;
    case PageLink::Previous:
      target = current_ - 1;
      break;
    case PageLink::Next:
      target = std::min(current_ + 1, count_);
      break;
    case PageLink::Last:
      target = count_;
      break;
  }
  // Previous from page 1 gives 0, and Last with a count of 0 gives 0, so the result is raised to
  // 1; Next is already capped at the count.
  current_ = std::max(target, 1);
  return current_ != shown_;
}

}  // namespace krv
