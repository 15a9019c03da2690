#include "foundation/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

// 正常 in GBK and UTF-8, written as bytes so the test doesn't depend on the literal charset.
const std::string kGbk = "\xD5\xFD\xB3\xA3";
const std::string kUtf8 = "\xE6\xAD\xA3\xE5\xB8\xB8";
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(CodecTest, ConvertsBothWays) {
  EXPECT_EQ(GbkToUtf8("ok " + kGbk), "ok " + kUtf8);
  EXPECT_EQ(Utf8ToGbk("ok " + kUtf8), "ok " + kGbk);
  EXPECT_EQ(GbkToUtf8(""), "");
  EXPECT_EQ(Utf8ToGbk(""), "");
}

TEST(CodecTest, LiteralsAreGbkAtRunTime) {
  EXPECT_EQ(std::string("正常"), kGbk);
}

TEST(CodecTest, InvalidGbkBecomesReplacementCharacters) {
  EXPECT_EQ(GbkToUtf8("a\xFF"
                      "b"),
            "a" + kReplacement + "b");
  EXPECT_EQ(GbkToUtf8("a\xD5"), "a" + kReplacement);  // lead byte cut off at the end
  EXPECT_EQ(GbkToUtf8("\xD5\x20"
                      "b"),
            kReplacement + " b");
}

TEST(CodecTest, CharactersGbkLacksBecomeQuestionMarks) {
  // U+1F600, an emoji, has no GBK form.
  EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                      "b"),
            "a?b");
  EXPECT_EQ(Utf8ToGbk("a\xFF"
                      "b"),
            "a?b");  // not UTF-8 at all
  EXPECT_EQ(Utf8ToGbk(kUtf8 + "\xE2\x82"), kGbk + "??");
}

TEST(CodecTest, LongTextCrossesTheBufferSize) {
  std::string gbk;
  std::string utf8;
  for (int i = 0; i < 5000; ++i) {
    gbk += kGbk;
    utf8 += kUtf8;
  }
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
}

}  // namespace
}  // namespace krv
