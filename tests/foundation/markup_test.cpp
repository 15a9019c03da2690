#include "foundation/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

TEST(GetTagValueTest, ReadsTheFirstElementOnly) {
  EXPECT_EQ(GetTagValue("<a>1</a><a>2</a>", "<a>", "</a>"), "1");
  EXPECT_EQ(GetTagValue("<a>1</a><a>2</a>", "<a>", "</a>", true), "<a>1</a>");
}

TEST(GetTagValueTest, AbsentAndEmptyElementsGiveEmptyText) {
  struct Case {
    const char* text;
    const char* open;
    const char* close;
  } const cases[] = {
      {"<b>1</b>", "<a>", "</a>"},  // absent
      {"<a></a>", "<a>", "</a>"},   // empty
      {"<a>1", "<a>", "</a>"},      // no close tag
      {"</a><a>1", "<a>", "</a>"},  // close tag only before the open tag
      {"", "<a>", "</a>"},         {"<a>1</a>", "", "</a>"}, {"<a>1</a>", "<a>", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetTagValue(c.text, c.open, c.close), "") << c.text;
  }
  EXPECT_EQ(GetTagValue("<a></a>", "<a>", "</a>", true), "<a></a>");
}

TEST(GetTagValueTest, InnerElementOfTheSameNameIsNotNesting) {
  EXPECT_EQ(GetTagValue("<a>x<a>y</a>z</a>", "<a>", "</a>"), "x<a>y");
}

TEST(GetTagValueTest, CloseTagSearchStartsAtTheOpenTagItself) {
  // The close tag "a>" overlaps the open tag "<a>": found one byte after the open tag's
  // start, the value is the |1 - 3| = 2 bytes behind the open tag.
  EXPECT_EQ(GetTagValue("<a>xyz", "<a>", "a>"), "xy");
  // A close tag equal to the open tag is found at the open tag: e == p gives nothing.
  EXPECT_EQ(GetTagValue("<a>xyz<a>", "<a>", "<a>"), "");
}

TEST(GetTagValueTest, NeverMatchesOnTheSecondByteOfADoubleByteCharacter) {
  // "\xD5" "a" is one character; the tag "a[" first starts inside it.
  const std::string text =
      "\xD5"
      "a[1]a[2]";
  EXPECT_EQ(GetTagValue(text, "a[", "]"), "2");
  // The close tag's first raw occurrence is also a second byte.
  EXPECT_EQ(GetTagValue("<v>\xB0"
                        "b]"
                        "x"
                        "b]",
                        "<v>", "b]"),
            "\xB0"
            "b]x");
}

TEST(SetTagValueTest, AppendsAMissingElement) {
  std::string text = "<x>1</x>";
  EXPECT_TRUE(SetTagValue(text, "9", "<a>", "</a>", false));
  EXPECT_EQ(text, "<x>1</x><a>9</a>");
}

TEST(SetTagValueTest, ReplacesOnlyTheFirstValueAndKeepsTheRest) {
  std::string text = "head<a>old</a>mid<a>2</a>\xD5\xFDtail";
  EXPECT_TRUE(SetTagValue(text, "new", "<a>", "</a>", false));
  EXPECT_EQ(text, "head<a>new</a>mid<a>2</a>\xD5\xFDtail");
}

TEST(SetTagValueTest, StripsAnglesOnlyWhenAsked) {
  std::string text;
  EXPECT_TRUE(SetTagValue(text, "x<y>z", "<a>", "</a>", true));
  EXPECT_EQ(text, "<a>xyz</a>");
  EXPECT_TRUE(SetTagValue(text, "x<y>z", "<a>", "</a>", false));
  EXPECT_EQ(text, "<a>x<y>z</a>");
}

TEST(SetTagValueTest, EmptyTagLeavesTextUnchanged) {
  std::string text = "<a>1</a>";
  EXPECT_FALSE(SetTagValue(text, "2", "", "</a>", false));
  EXPECT_FALSE(SetTagValue(text, "2", "<a>", "", false));
  EXPECT_EQ(text, "<a>1</a>");
}

TEST(SetTagValueTest, LoneCloseTagGetsTheOpenTagInFront) {
  std::string text = "x</a>y";
  EXPECT_TRUE(SetTagValue(text, "v", "<a>", "</a>", false));
  EXPECT_EQ(text, "x<a>v</a>y");
}

TEST(SetTagValueTest, LoneOpenTagIsCompletedAndTheFollowingTextKept) {
  std::string text = "x<a>rest<b>1</b>";
  EXPECT_TRUE(SetTagValue(text, "v", "<a>", "</a>", false));
  EXPECT_EQ(text, "x<a>v</a>rest<b>1</b>");
  EXPECT_EQ(GetTagValue(text, "<b>", "</b>"), "1");
}

TEST(SetTagValueTest, CloseTagBeforeTheOpenTagDuplicatesNothing) {
  std::string text = "</a>x<a>old</a>y";
  EXPECT_TRUE(SetTagValue(text, "new", "<a>", "</a>", false));
  EXPECT_EQ(text, "</a>x<a>new</a>y");

  std::string unclosed = "</a>x<a>rest";
  EXPECT_TRUE(SetTagValue(unclosed, "v", "<a>", "</a>", false));
  EXPECT_EQ(unclosed, "</a>x<a>v</a>rest");
}

TEST(SetTagValueTest, RoundTripsThroughGetTagValue) {
  std::string text = "<ip>1.2.3.4</ip>";
  const std::string values[] = {"", "\xD5\xFD\xB3\xA3", "a|||b", "5.6.7.8"};
  for (const std::string& value : values) {
    ASSERT_TRUE(SetTagValue(text, value, "<port>", "</port>", false));
    EXPECT_EQ(GetTagValue(text, "<port>", "</port>"), value);
    EXPECT_EQ(GetTagValue(text, "<ip>", "</ip>"), "1.2.3.4");
  }
}

TEST(SetTagValueTest, OpenTagOnASecondByteIsNotTheElement) {
  // The raw bytes "a[" first appear inside the character "\xD5" "a".
  std::string text =
      "\xD5"
      "a[1]";
  EXPECT_TRUE(SetTagValue(text, "2", "a[", "]", false));
  EXPECT_EQ(text,
            "\xD5"
            "a[1a[2]");
}

}  // namespace
}  // namespace krv
