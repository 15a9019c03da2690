/*
 * Tests byte-string helpers that read text as a double-byte encoding, where a lead byte takes the
 * next byte with it, so a match starting on that second byte is skipped. Covered here are search,
 * a reusable finder, removal and replacement, splitting with a minimum piece length and an
 * exclusion, repeated trimming, cutting at a byte count without splitting a character, and a few
 * ASCII-only helpers. The random token maker is checked last.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

TEST(FindTextTest, SkipsMatchesOnSecondBytes) {
  // "\xB0" "a" is one character: the "a" inside it is not a match.
  const std::string text =
      "\xB0"
      "a"
      "xa";
  // `FindText` gives a zero-based offset (3) and `FindTextPos` a one-based position (4), with 0
  // meaning not found.
  EXPECT_EQ(FindText(text, "a"), 3u);
  EXPECT_EQ(FindTextPos(text, "a"), 4u);
  EXPECT_EQ(FindTextPos(text, "q"), 0u);
  // An empty pattern never matches, and the third argument is the offset where the search starts.
  EXPECT_EQ(FindText(text, ""), std::string::npos);
  EXPECT_EQ(FindText("abcabc", "abc", 1), 3u);
  // A lead byte at the very end stands alone.
  EXPECT_EQ(FindText("x\xB0", "\xB0"), 1u);
}

TEST(TextFinderTest, FindsEveryOccurrenceInOrder) {
  const std::string text =
      "\xD5"
      "a"
      "a"
      "\xD5\xFD"
      "a";
  // The bytes are D5 a a D5 FD a. The "a" at offset 1 belongs to the first character, so Next(0)
  // gives 2; the next free "a" is at 5, and nothing follows offset 6.
  TextFinder finder(text, "a");
  EXPECT_EQ(finder.Next(0), 2u);
  EXPECT_EQ(finder.Next(3), 5u);
  EXPECT_EQ(finder.Next(6), std::string::npos);
}

TEST(RemoveAllTextTest, RemovesEveryOccurrenceInOnePass) {
  // Removal happens in one pass: in "aabb" the inner "ab" goes, and the "ab" that its removal
  // joins together stays. An empty pattern leaves the text as it is.
  EXPECT_EQ(RemoveAllText("a|||b|||c", "|||"), "abc");
  EXPECT_EQ(RemoveAllText("aabb", "ab"), "ab");
  EXPECT_EQ(RemoveAllText("abc", ""), "abc");
  EXPECT_EQ(RemoveAllText("\xB0"
                          "a"
                          "a",
                          "a"),
            "\xB0"
            "a");
  EXPECT_EQ(ReplaceAllText("2026\xC4\xEA"
                           "3",
                           "\xC4\xEA", "-"),
            "2026-3");
}

// Pieces shorter than `min_length` are dropped, so in the first case "A" and "B" (1 byte each,
// under 3) give an empty list. Runs of separators yield no pieces either.
TEST(SplitTextTest, CasesFromTheRecordLists) {
  struct Case {
    const char* text;
    const char* separator;
    int min_length;
    TextList expected;
  } const cases[] = {
      {"|||A|||B|||", "|||", 3, {}},
      {"<ip>1</ip>|||<ip>2</ip>|||", "|||", 3, {"<ip>1</ip>", "<ip>2</ip>"}},
      {"|||<ip>1</ip>||||||<ip>2</ip>", "|||", 3, {"<ip>1</ip>", "<ip>2</ip>"}},
      {"a,bb,ccc", ",", 0, {"bb", "ccc"}},  // 0 means 2
      {"a,bb,ccc", ",", 1, {"a", "bb", "ccc"}},
      {"ab", "", 5, {"ab"}},  // empty separator: the whole text from 2 bytes on
      {"a", "", 0, {}},
      {"", ",", 1, {}},
      // The comma inside the double-byte character "\xB0" "," is no separator.
      {"xy\xB0,z,uv", ",", 1, {"xy\xB0,z", "uv"}},
  };
  for (const Case& c : cases) {
    // The stale entry shows that passing true clears the list before the pieces are added.
    TextList out = {"old"};
    const int added = SplitText(c.text, c.separator, out, true, c.min_length);
    EXPECT_EQ(out, c.expected) << c.text;
    // The return value counts the pieces added.
    EXPECT_EQ(added, static_cast<int>(c.expected.size())) << c.text;
  }
}

TEST(SplitTextTest, KeepsTheListWithoutClearFirst) {
  TextList out = {"old"};
  // With false the old entry stays and only the two new pieces are counted.
  EXPECT_EQ(SplitText("aa|bb", "|", out, false, 0), 2);
  EXPECT_EQ(out, (TextList{"old", "aa", "bb"}));
}

TEST(SplitTextTest, ExcludingSkipsPiecesWithTheSubstring) {
  TextList out;
  // Any piece containing the last argument is skipped; an empty exclusion keeps every piece.
  EXPECT_EQ(SplitTextExcluding("keep1|drop|keep2", "|", out, true, 0, "dr"), 2);
  EXPECT_EQ(out, (TextList{"keep1", "keep2"}));
  EXPECT_EQ(SplitTextExcluding("aa|bb", "|", out, true, 0, ""), 2);
  // "drop" is the single piece an empty separator gives, and the exclusion removes it.
  EXPECT_EQ(SplitTextExcluding("drop", "", out, true, 0, "dr"), 0);
}

// Copies are removed repeatedly from both ends until none is left ("ababab" trimmed by "ab" ends
// empty), but copies inside the text stay.
TEST(TrimTokenTest, RemovesEveryLeadingAndTrailingCopy) {
  struct Case {
    const char* token;
    const char* text;
    const char* expected;
  } const cases[] = {
      {"|||", "||||||a|||b||||||", "a|||b"},
      {" ", "  a b  ", "a b"},
      {"ab", "ababab", ""},
      {"", "xx", "xx"},
      {"x", "", ""},
      // The trailing "a" is the second byte of "\xB0" "a" and stays.
      {"a",
       "a\xB0"
       "a",
       "\xB0"
       "a"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    TrimToken(c.token, text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

// A cut that would end on a lead byte takes its trail byte too. In "ab" D5 FD B3 A3 "c", three
// bytes become four and five become six.
TEST(LeftBytesTest, NeverEndsInsideADoubleByteCharacter) {
  const std::string text =
      "ab\xD5\xFD\xB3\xA3"
      "c";
  EXPECT_EQ(LeftBytes(text, 0), "");
  EXPECT_EQ(LeftBytes(text, 2), "ab");
  EXPECT_EQ(LeftBytes(text, 3), "ab\xD5\xFD");  // n + 1 bytes
  EXPECT_EQ(LeftBytes(text, 4), "ab\xD5\xFD");
  EXPECT_EQ(LeftBytes(text, 5), "ab\xD5\xFD\xB3\xA3");
  EXPECT_EQ(LeftBytes(text, 100), text);
  // A lead byte with nothing after it is returned as it is.
  EXPECT_EQ(LeftBytes("a\xD5", 2), "a\xD5");  // a cut-off lead byte at the end
}

TEST(TextBeforeTest, PartBeforeTheFirstOccurrence) {
  EXPECT_EQ(TextBefore("2026-03-07 10:00:00", " "), "2026-03-07");
  // An absent or empty separator gives the whole text.
  EXPECT_EQ(TextBefore("abc", "x"), "abc");
  EXPECT_EQ(TextBefore("abc", ""), "abc");
  EXPECT_EQ(TextBefore("", "x"), "");
}

TEST(ToLowerTextTest, LowersAsciiOnly) {
  // Only ASCII letters are lowered; bytes above 0x7F pass unchanged.
  std::string text = "TSM2026.LOG\xD5\xFD";
  ToLowerText(text);
  EXPECT_EQ(text, "tsm2026.log\xD5\xFD");
}

TEST(TrimBlanksTest, RemovesBlanksAndLineEnds) {
  // Spaces, tabs, CR and LF are all trimmed.
  EXPECT_EQ(TrimBlanks(" \t a b\r\n"), "a b");
  EXPECT_EQ(TrimBlanks(" \r\n"), "");
}

TEST(MakeRandomTextTest, AlphanumericAtLeastThirteenAndVaried) {
  const std::string first = MakeRandomText();
  EXPECT_GE(first.size(), 13u);
  EXPECT_EQ(
      first.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
      std::string::npos);
  // Two calls give different texts; for the "#" argument only the length is checked.
  EXPECT_NE(MakeRandomText(), first);
  const std::string extra = MakeRandomText("#");
  EXPECT_GE(extra.size(), 13u);
}

}  // namespace
}  // namespace krv
