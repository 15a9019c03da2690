/*
 * Checks the popup's text and placement. MakePopupLines numbers at most four notices, shortens
 * long ones and keeps each full notice as the tooltip. The geometry helpers place the sliding
 * window against the right and bottom edges of a work area and stack the lines inside it.
 */
#include <gtest/gtest.h>

#include <string>

#include "monitor/popup_geometry.h"
#include "monitor/popup_lines.h"

namespace krv {
namespace {

// A fifth notice is dropped, each text gets its 1-based number and separator, the tooltip keeps
// the notice unnumbered, and no notices give no lines.
TEST(PopupLinesTest, FourNumberedLinesAtMost) {
  const TextList notices = {"一", "two", "三", "four", "five"};
  const std::vector<PopupLine> lines = MakePopupLines(notices);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "1、一");
  EXPECT_EQ(lines[1].text, "2、two");
  EXPECT_EQ(lines[3].text, "4、four");
  EXPECT_EQ(lines[3].tooltip, "four");
  EXPECT_TRUE(MakePopupLines({}).empty());
}

// The case names count each Chinese character as two bytes and "1、" as three. A line of 64 bytes
// stays whole; a longer one keeps whole characters up to byte 63 and ends in "..". Example: 3 + 58
// 'a' is 61, 中 on bytes 62 and 63 stays, and ".." brings it to 65, one over the limit.
TEST(PopupLinesTest, LongLinesAreCutOnACharacterBoundary) {
  const std::string numbered = "1、";  // 3 bytes
  const struct Case {
    const char* what;
    std::string notice;
    std::string expected_line;
  } cases[] = {
      {"exactly 64 bytes", std::string(61, 'a'), numbered + std::string(61, 'a')},
      {"65 bytes", std::string(62, 'a'), numbered + std::string(60, 'a') + ".."},
      {"a character on bytes 63 and 64 is left out whole", std::string(59, 'a') + "中文字",
       numbered + std::string(59, 'a') + ".."},
      {"a character that ends on byte 63 stays", std::string(58, 'a') + "中文字",
       numbered + std::string(58, 'a') + "中.."},
      {"double-byte text throughout", std::string(40, 'b') + "中文中文中文中文中文中文",
       numbered + std::string(40, 'b') + "中文中文中文中文中文.."},
  };
  for (const Case& c : cases) {
    const std::vector<PopupLine> lines = MakePopupLines({c.notice});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.expected_line) << c.what;
    EXPECT_EQ(lines[0].tooltip, c.notice) << c.what;
    EXPECT_LE(lines[0].text.size(), kPopupLineMaxBytes + 1) << c.what;
  }
}

// First case traced: x = 0 + 1280 − 280 − 5 = 995, height = step × 17 = 17, y = 770 − 17 = 753.
// Offsets and negative left edges carry through the same way.
TEST(PopupGeometryTest, SlidesUpInTheCornerOfTheWorkArea) {
  constexpr int kWidth = 280;
  constexpr int kStep = 17;
  const struct Case {
    const char* what;
    ScreenRect work_area;
    int step;
    ScreenRect expected;
  } cases[] = {
      {"task bar at the bottom, first step", {0, 0, 1280, 770}, 1, {995, 753, 280, 17}},
      {"task bar at the bottom, last step", {0, 0, 1280, 770}, 10, {995, 600, 280, 170}},
      {"task bar at the top", {0, 40, 1280, 760}, 10, {995, 630, 280, 170}},
      {"task bar at the left", {60, 0, 1220, 800}, 10, {995, 630, 280, 170}},
      {"screen right of the primary one", {1280, 0, 1920, 1040}, 10, {2915, 870, 280, 170}},
      {"screen left of the primary one", {-1024, 0, 1024, 768}, 5, {-285, 683, 280, 85}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PopupSlideFrame(c.work_area, kWidth, kStep, c.step), c.expected) << c.what;
  }
  // 175 gives 17, so ten steps of 17 reach 170 and leave the remainder out.
  EXPECT_EQ(PopupStepHeight(175), 17);
}

// Lines are 23 pixels apart, 14 high, and 10 narrower than the popup: index 3 sits at 44 + 3 × 23
// = 113.
TEST(PopupGeometryTest, LinesStandUnderEachOther) {
  EXPECT_EQ(PopupLineRect(0, 280), (ScreenRect{20, 44, 270, 14}));
  EXPECT_EQ(PopupLineRect(3, 280), (ScreenRect{20, 113, 270, 14}));
}

}  // namespace
}  // namespace krv
