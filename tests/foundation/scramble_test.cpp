/*
 * Round-trip tests for the two scramblers: `ScrambleText`, driven by two multipliers and a
 * starting key, and `ScramblePairs`, which takes no keys. Both write two lowercase letters per
 * input byte, and their descramblers return empty text for odd length, an out-of-range pair or a
 * letter outside their alphabet.
 */
#include "foundation/scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

// All 256 byte values in order, including zero, so the round trip covers every value that can
// occur.
std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

TEST(ScrambleTextTest, RoundTripsEveryByteValue) {
  struct Keys {
    std::uint16_t k1, k2, initial;
  } const keys[] = {{0, 0, 0}, {52845, 22719, 1234}, {65535, 65535, 65535}, {3, 7, 0x8000}};
  const std::string plain = EveryByte() + EveryByte();
  for (const Keys& k : keys) {
    const std::string scrambled = ScrambleText(plain, k.k1, k.k2, k.initial);
    // Every input byte becomes exactly two letters.
    ASSERT_EQ(scrambled.size(), plain.size() * 2);
    EXPECT_EQ(scrambled.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    for (std::size_t i = 0; i < scrambled.size(); i += 2) {
      // The first letter of each pair never goes past 'k'.
      EXPECT_LE(scrambled[i], 'k');
    }
    EXPECT_EQ(DescrambleText(scrambled, k.k1, k.k2, k.initial), plain) << k.k1;
  }
}

TEST(ScrambleTextTest, KeysMatter) {
  const std::string scrambled = ScrambleText("http://example.test/ip", 52845, 22719, 1234);
  // Changing only the starting key from 1234 to 1235 no longer gives the text back.
  EXPECT_NE(DescrambleText(scrambled, 52845, 22719, 1235), "http://example.test/ip");
  EXPECT_EQ(ScrambleText("", 1, 2, 3), "");
}

TEST(DescrambleTextTest, MalformedInputGivesEmptyText) {
  EXPECT_EQ(DescrambleText("abc", 1, 2, 3), "");  // odd length
  EXPECT_EQ(DescrambleText("zz", 1, 2, 3), "");   // above 255
  EXPECT_EQ(DescrambleText("aA", 1, 2, 3), "");   // outside the alphabet
  EXPECT_EQ(DescrambleText("", 1, 2, 3), "");
}

TEST(ScramblePairsTest, RoundTripsEveryByteValue) {
  const std::string plain = EveryByte();
  const std::string scrambled = ScramblePairs(plain);
  ASSERT_EQ(scrambled.size(), plain.size() * 2);
  // Only the sixteen letters a to p occur, which is why "aq" is refused below.
  EXPECT_EQ(scrambled.find_first_not_of("abcdefghijklmnop"), std::string::npos);
  EXPECT_EQ(DescramblePairs(scrambled), plain);
}

TEST(DescramblePairsTest, MalformedInputGivesEmptyText) {
  EXPECT_EQ(DescramblePairs("abc"), "");
  EXPECT_EQ(DescramblePairs("aq"), "");
  EXPECT_EQ(DescramblePairs(""), "");
}

}  // namespace
}  // namespace krv
