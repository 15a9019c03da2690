#include "viewers/day_lines.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace krv
