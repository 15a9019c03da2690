/*
 * Checks the small paging, formatting and server-entry helpers the viewers share. PageCursor is
 * reset to a page count, set to a page and marked as shown; Follow then moves within 1..count and
 * reports whether another page needs showing. Other cases cover the 30-line page count, two-digit
 * row numbers, the page status text, the window title, display lowering and splitting
 * "address（note）" entries.
 */
#include "viewers/viewer_paging.h"

#include <gtest/gtest.h>

#include "viewers/viewer_sources.h"

namespace krv {
namespace {

TEST(ViewerPagingTest, PageLinksStayWithinThePagesAndReportChanges) {
  const struct {
    int current, count;
    PageLink link;
    int expected;
    bool show;
  } cases[] = {
      {1, 3, PageLink::Previous, 1, false}, {1, 3, PageLink::First, 1, false},
      {1, 3, PageLink::Next, 2, true},      {3, 3, PageLink::Next, 3, false},
      {2, 3, PageLink::Last, 3, true},      {3, 3, PageLink::First, 1, true},
      {1, 0, PageLink::Last, 1, false},     {1, 0, PageLink::Next, 1, false},
  };
  // Follow returns true only when the page differs from the one marked shown; with zero pages it
  // stays on page 1 and shows nothing.
  for (const auto& c : cases) {
    PageCursor cursor;
    cursor.Reset(c.count);
    cursor.SetCurrent(c.current);
    cursor.MarkShown(c.current);
    EXPECT_EQ(cursor.Follow(c.link), c.show) << c.current << "/" << c.count;
    EXPECT_EQ(cursor.current(), c.expected) << c.current << "/" << c.count;
  }
}

TEST(ViewerPagingTest, CountsAndNumbers) {
  EXPECT_EQ(CountPages(0), 0);
  EXPECT_EQ(CountPages(30), 1);
  // Pages hold 30 lines, rounded up: 61 lines need 3 pages.
  EXPECT_EQ(CountPages(61), 3);
  EXPECT_EQ(FormatRowNumber(1), "01");
  EXPECT_EQ(FormatRowNumber(9), "09");
  EXPECT_EQ(FormatRowNumber(10), "10");
  // The arguments are the page, the page count, the first and last row shown, and the total.
  EXPECT_EQ(FormatPageStatus(3, 3, 61, 61, 81), "页码:3/3,显示第61-61条,总 81 条.");
}

TEST(ViewerPagingTest, TitleCarriesTheProgressText) {
  EXPECT_EQ(MakeViewerTitle(""), "详细日志管理器 - Korvan·Tesmo【企业版】");
  EXPECT_EQ(MakeViewerTitle("检索中,请稍后.."),
            "详细日志管理器 - Korvan·Tesmo【企业版】(检索中,请稍后..)");
}

TEST(ViewerPagingTest, DisplayLoweringKeepsDoubleByteCharacters) {
  // Only single-byte letters are lowered; the second byte of the pair after \x81, which alone
  // would read as "A", is left as it is.
  EXPECT_EQ(LowerLettersForDisplay("ABC\x81\x41Z"), "abc\x81\x41z");
}

TEST(ViewerSourcesTest, EntryTextsSplitIntoAddressAndNote) {
  EXPECT_EQ(TakeEntryAddress("10.0.0.5（web）"), "10.0.0.5");
  EXPECT_EQ(TakeEntryNote("10.0.0.5（web）"), "web");
  EXPECT_EQ(TakeEntryAddress("10.0.0.5"), "10.0.0.5");
  EXPECT_EQ(TakeEntryNote("10.0.0.5"), "");
}

}  // namespace
}  // namespace krv
