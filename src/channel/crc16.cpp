#include "channel/crc16.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace krv {
namespace {

constexpr unsigned kPolynomial = 0x1021;

// Tables for eight bytes per step: table k maps a byte to the CRC of that byte followed
// by k zero bytes.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000U) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
    }
    tables[0][byte] = static_cast<std::uint16_t>(crc);
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
    }
  }
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

std::uint16_t ContinueByTables(unsigned crc, const unsigned char* bytes, std::size_t size) {
  const auto& t = kCrcTables;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    const unsigned char* b = bytes + at;
    crc = t[7][(crc >> 8) ^ b[0]] ^ t[6][(crc & 0xFFU) ^ b[1]] ^ t[5][b[2]] ^ t[4][b[3]] ^
          t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
  }
  for (; at < size; ++at) {
    crc = ((crc << 8) ^ t[0][(crc >> 8) ^ bytes[at]]) & 0xFFFFU;
  }
  return static_cast<std::uint16_t>(crc);
}

#if defined(__x86_64__)

// With carry-less multiplication the bytes are folded 64 at a time instead of looked up
// one by one. Bytes are read as polynomials, first byte highest; x^n mod P moves a block
// n bits further along the message without changing its remainder.
constexpr std::uint64_t PowerOfXModP(unsigned n) {
  std::uint32_t remainder = 1;
  for (unsigned i = 0; i < n; ++i) {
    remainder <<= 1;
    if ((remainder & 0x10000U) != 0) {
      remainder ^= 0x10000U | kPolynomial;
    }
  }
  return remainder;
}

constexpr std::size_t kLanes = 4;
constexpr std::size_t kBlock = 16;
constexpr std::size_t kFoldStep = kLanes * kBlock;

// Moving a block by n bits: its high half by x^(n+64), its low half by x^n.
struct FoldBy {
  std::uint64_t high;
  std::uint64_t low;
};
constexpr FoldBy MakeFoldBy(std::size_t bytes) {
  return {PowerOfXModP(static_cast<unsigned>(bytes * 8 + 64)),
          PowerOfXModP(static_cast<unsigned>(bytes * 8))};
}
constexpr FoldBy kByStep = MakeFoldBy(kFoldStep);
constexpr FoldBy kByThreeBlocks = MakeFoldBy(3 * kBlock);
constexpr FoldBy kByTwoBlocks = MakeFoldBy(2 * kBlock);
constexpr FoldBy kByBlock = MakeFoldBy(kBlock);

#define KRV_FOLD_TARGET __attribute__((target("pclmul,ssse3")))

// Swaps the byte order of a block, so that its first byte is the highest.
KRV_FOLD_TARGET __m128i Reverse(__m128i block) {
  return _mm_shuffle_epi8(block,
                          _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

KRV_FOLD_TARGET __m128i LoadBlock(const unsigned char* bytes) {
  return Reverse(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The block moved along, with the same remainder; the result stays below 80 bits.
KRV_FOLD_TARGET __m128i Fold(__m128i block, FoldBy by) {
  const __m128i constants =
      _mm_set_epi64x(static_cast<long long>(by.high), static_cast<long long>(by.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x11),
                       _mm_clmulepi64_si128(block, constants, 0x00));
}

// Needs at least kFoldStep bytes.
KRV_FOLD_TARGET std::uint16_t ContinueByFolding(unsigned crc, const unsigned char* bytes,
                                                std::size_t size) {
  __m128i lanes[kLanes];
  for (std::size_t i = 0; i < kLanes; ++i) {
    lanes[i] = LoadBlock(bytes + i * kBlock);
  }
  // A starting CRC acts as if it were added to the first two bytes.
  lanes[0] = _mm_xor_si128(
      lanes[0], _mm_set_epi64x(static_cast<long long>(static_cast<std::uint64_t>(crc) << 48), 0));
  std::size_t at = kFoldStep;
  for (; at + kFoldStep <= size; at += kFoldStep) {
    for (std::size_t i = 0; i < kLanes; ++i) {
      lanes[i] = _mm_xor_si128(Fold(lanes[i], kByStep), LoadBlock(bytes + at + i * kBlock));
    }
  }
  __m128i folded =
      _mm_xor_si128(_mm_xor_si128(Fold(lanes[0], kByThreeBlocks), Fold(lanes[1], kByTwoBlocks)),
                    _mm_xor_si128(Fold(lanes[2], kByBlock), lanes[3]));
  for (; at + kBlock <= size; at += kBlock) {
    folded = _mm_xor_si128(Fold(folded, kByBlock), LoadBlock(bytes + at));
  }
  // The folded block has the remainder of everything so far; its own CRC is theirs.
  alignas(16) unsigned char last[kBlock];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), Reverse(folded));
  return ContinueByTables(ContinueByTables(0, last, kBlock), bytes + at, size - at);
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return can;
}

#endif

}  // namespace

std::uint16_t Crc16(std::string_view bytes) {
  return ContinueCrc16(0, bytes);
}

std::uint16_t ContinueCrc16(std::uint16_t crc, std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
  // Below a few blocks the tables are as quick.
  if (bytes.size() >= 4 * kFoldStep && CanFold()) {
    return ContinueByFolding(crc, data, bytes.size());
  }
#endif
  return ContinueByTables(crc, data, bytes.size());
}

}  // namespace krv
