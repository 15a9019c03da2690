#include "viewers/day_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/text.h"
#include "support/test_support.h"

namespace krv {
namespace {

TEST(DayLinesTest, LeavesOutShortPiecesAndHashLines) {
  DayLines lines;
  lines.Assign("#Software: x\nabc\nabcd\n\nline # two\n2024-05-01 a b c\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.line(0), "abcd");
  EXPECT_EQ(lines.line(1), "2024-05-01 a b c");
}

TEST(DayLinesTest, LoadReadsCrLfFilesAndFailsForMissingOnes) {
  test::TempDir temp;
  test::WriteRawFile(temp.File("day.log"), "first line\r\nsecond line\r\n");
  DayLines lines;
  ASSERT_TRUE(lines.Load(temp.File("day.log")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.line(1), "second line");
  EXPECT_FALSE(lines.Load(temp.File("absent.log")));
  EXPECT_TRUE(lines.empty());
}

// Every search agrees with lowering each line and asking the character-aware FindText.
TEST(DayLinesTest, SearchesMatchACharacterAwareSearchOfEachLoweredLine) {
  const std::string text =
      "Login From ABC\n"
      "xx\x81\x41yy\n"          // 'A' as the second byte of a character
      "xx\x81\x81\x41yy\n"      // 'A' after a whole two-byte character
      "xx\x81\x81\x81\x41yy\n"  // 'A' as a second byte again
      "#abc hidden\n"
      "tail abc\n"
      "ab\ncd ab\n";
  const std::string needles[] = {"abc",
                                 "a",
                                 "\x81"
                                 "a",
                                 "login",
                                 "b\ncd",
                                 "y",
                                 "zzz",
                                 ""};
  DayLines lines;
  lines.Assign(text);
  for (const std::string& needle : needles) {
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string lowered(lines.line(i));
      ToLowerText(lowered);
      const bool found = needle.empty() || FindText(lowered, needle) != std::string::npos;
      EXPECT_EQ(lines.LineContains(i, needle), found) << i << " " << needle;
      if (found) expected.push_back(i);
    }
    EXPECT_EQ(lines.FindLines(needle), expected) << needle;
  }
  EXPECT_EQ(lines.FindLines("a"), (std::vector<std::size_t>{0, 2, 4, 5}));
}

// A day far larger than one search window: sparse matches anywhere in a line, and lines
// of every length, so matches fall on and across the window edges.
TEST(DayLinesTest, FindsEveryMatchInATextOfManyWindows) {
  std::string text;
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < 20000; ++i) {
    std::string line = "2024-05-01 " + std::string(i % 61, 'x');
    if (i % 97 == 0 || i % 1009 == 3) {
      line.insert(std::min(line.size(), 11 + i % 13), i % 2 ? "KeyWord" : "keyword");
      expected.push_back(i);
    }
    text += line + "\n";
  }
  DayLines lines;
  lines.Assign(text);
  EXPECT_EQ(lines.FindLines("keyword"), expected);
}

// The first search window covers the first 64 KiB: a keyword that begins a few bytes
// before or after its end is found all the same.
TEST(DayLinesTest, FindsAKeywordAcrossTheEdgeOfASearchWindow) {
  constexpr std::size_t kWindow = 64 * 1024;
  for (std::size_t start = kWindow - 8; start <= kWindow + 8; ++start) {
    const std::string filler_line = std::string(63, 'x') + "\n";
    std::string text;
    std::size_t count = 0;
    while (text.size() + filler_line.size() + 8 < start) {
      text += filler_line;
      ++count;
    }
    text += std::string(start - text.size() - 1, 'y') + "\n";
    text += "keyword tail\n";
    DayLines lines;
    lines.Assign(text);
    EXPECT_EQ(lines.FindLines("keyword"), std::vector<std::size_t>{count + 1}) << start;
  }
}

}  // namespace
}  // namespace krv
