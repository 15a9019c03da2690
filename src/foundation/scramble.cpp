/*
 * Two reversible encodings that turn each byte into two lower-case letters. ScrambleText and
 * DescrambleText XOR each byte with the high byte of a 16-bit running key and advance that key
 * from the scrambled byte, so the two directions stay in step only with the same k1, k2 and
 * initial key. ScramblePairs and DescramblePairs use no key: both letters come from 'a' to 'p',
 * and the byte's nibbles are recovered from their sum and from the second letter.
 */
#include "foundation/scramble.h"

namespace krv {
namespace {

// A pair (c1, c2) stands for the byte c1 * 26 + c2 - kPairOffset.
constexpr int kPairOffset = 2647;
// The lowest pair value, "aa", and with it the first byte a pair can stand for.
constexpr int kLowestPair = 'a' * 26 + 'a';
// kLowestByte is -28, so "aa" through "bb" decode below zero and are refused; on the other end
// "kx" is 255 and "ky" is refused as 256.
constexpr int kLowestByte = kLowestPair - kPairOffset;

// DescramblePairs: high nibble from a + b - kNibbleHigh, low nibble from b + kNibbleLow.
constexpr int kNibbleHigh = 91;
constexpr int kNibbleLow = 7;

std::uint16_t NextKey(std::uint16_t key, unsigned char scrambled_byte, std::uint16_t k1,
                      std::uint16_t k2) {
  const std::uint32_t sum = static_cast<std::uint32_t>(scrambled_byte) + key;
  // The product may wrap in 32 bits, but only the low 16 bits are kept, and unsigned wraparound
  // leaves those bits unchanged.
  return static_cast<std::uint16_t>(sum * k1 + k2);
}

bool InRange(char c, char first, char last) {
  return c >= first && c <= last;
}

}  // namespace

std::string DescrambleText(std::string_view scrambled, std::uint16_t k1, std::uint16_t k2,
                           std::uint16_t initial_key) {
  if (scrambled.size() % 2 != 0) {
    return {};
  }
  std::string plain;
  plain.reserve(scrambled.size() / 2);
  std::uint16_t key = initial_key;
  for (std::size_t i = 0; i < scrambled.size(); i += 2) {
    const char c1 = scrambled[i];
    const char c2 = scrambled[i + 1];
    if (!InRange(c1, 'a', 'z') || !InRange(c2, 'a', 'z')) {
      return {};
    }
    const int value = c1 * 26 + c2 - kPairOffset;
    if (value < 0 || value > 255) {
      return {};
    }
    const auto byte = static_cast<unsigned char>(value);
    plain.push_back(static_cast<char>(byte ^ (key >> 8)));
    // The key advances from the scrambled byte, the same value ScrambleText feeds in, so both keys
    // match step by step.
    key = NextKey(key, byte, k1, k2);
  }
  return plain;
}

std::string ScrambleText(std::string_view plain, std::uint16_t k1, std::uint16_t k2,
                         std::uint16_t initial_key) {
  static_assert(kLowestByte <= 0 && kLowestPair + 25 * 27 - kPairOffset >= 255,
                "every byte needs a pair of letters");
  std::string scrambled;
  scrambled.reserve(plain.size() * 2);
  std::uint16_t key = initial_key;
  for (const char c : plain) {
    const auto byte = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ (key >> 8));
    const int offset = byte - kLowestByte;  // the pair's distance from "aa"
    // For byte 0 the offset is 28: 28 / 26 = 1 gives 'b' and 28 % 26 = 2 gives 'c', so byte 0 is
    // written "bc".
    scrambled.push_back(static_cast<char>('a' + offset / 26));
    scrambled.push_back(static_cast<char>('a' + offset % 26));
    key = NextKey(key, byte, k1, k2);
  }
  return scrambled;
}

std::string DescramblePairs(std::string_view scrambled) {
  if (scrambled.size() % 2 != 0) {
    return {};
  }
  std::string plain;
  plain.reserve(scrambled.size() / 2);
  for (std::size_t i = 0; i < scrambled.size(); i += 2) {
    const char a = scrambled[i];
    const char b = scrambled[i + 1];
    if (!InRange(a, 'a', 'p') || !InRange(b, 'a', 'p')) {
      return {};
    }
    // For "ej": 101 + 106 - 91 = 116 gives high nibble 4, and 106 + 7 = 113 gives low nibble 1, so
    // the byte is 0x41.
    const int high = (a + b - kNibbleHigh) & 0x0F;
    const int low = (b + kNibbleLow) & 0x0F;
    plain.push_back(static_cast<char>((high << 4) | low));
  }
  return plain;
}

std::string ScramblePairs(std::string_view plain) {
  std::string scrambled;
  scrambled.reserve(plain.size() * 2);
  for (const char c : plain) {
    const int byte = static_cast<unsigned char>(c);
    // Solve the two nibble equations for letters in 'a'..'p' (16 values, one per nibble).
    const int b = 'a' + (((byte & 0x0F) - kNibbleLow - 'a') & 0x0F);
    const int a = 'a' + (((byte >> 4) + kNibbleHigh - b - 'a') & 0x0F);
    scrambled.push_back(static_cast<char>(a));
    scrambled.push_back(static_cast<char>(b));
  }
  return scrambled;
}

}  // namespace krv
