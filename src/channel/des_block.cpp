// The DES block and key schedule. Every bit permutation is done eight bits at a time
// through lookup tables, and the S-boxes are merged with P, so a round costs eight table
// reads. The variant's bit order is folded into the tables that touch the caller's bytes.
#include <algorithm>
#include <array>
#include <cstdint>

#include "channel/des_cipher.h"

namespace krv {

namespace {

constexpr std::array<std::uint8_t, 64> kInitialPermutation = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::array<std::uint8_t, 64> kFinalPermutation = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

constexpr std::array<std::uint8_t, 32> kPermutationP = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                                        26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                                        3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::array<std::uint8_t, 56> kPermutedChoice1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::array<std::uint8_t, 48> kPermutedChoice2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The stored configuration files were written with this entry of PC-2 reading key bit 47
// (which PC-2 already takes at entry 29) instead of 48.
constexpr std::size_t kProductPc2Entry = 35;
constexpr std::uint8_t kProductPc2Source = 47;

constexpr std::array<std::uint8_t, 16> kLeftShifts = {1, 1, 2, 2, 2, 2, 2, 2,
                                                      1, 2, 2, 2, 2, 2, 2, 1};

// S-boxes, each as four rows of sixteen.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Where DES bit n (1-based) sits among a sequence of bytes. Internal values keep the
// standard order (most significant first); the caller's blocks and keys use the variant's.
struct BitPlace {
  std::size_t byte;
  std::uint8_t mask;
};

BitPlace PlaceOf(std::size_t n, bool lsb_first) {
  const std::size_t bit = (n - 1) % 8;
  return {(n - 1) / 8, static_cast<std::uint8_t>(lsb_first ? 1u << bit : 0x80u >> bit)};
}

// A bit permutation applied a byte at a time: the output is the OR of one table entry
// per input byte.
template <std::size_t InBytes>
struct BytePermutation {
  std::array<std::array<std::uint64_t, 256>, InBytes> table{};

  // sources[k] is the 1-based input bit of output bit k; output_position(k) is where
  // that bit lands in the 64-bit result.
  template <std::size_t OutBits, typename OutputPosition>
  BytePermutation(const std::array<std::uint8_t, OutBits>& sources, bool lsb_first_input,
                  OutputPosition output_position) {
    for (std::size_t k = 0; k < OutBits; ++k) {
      const BitPlace place = PlaceOf(sources[k], lsb_first_input);
      const std::uint64_t out_bit = std::uint64_t{1} << output_position(k);
      for (std::size_t value = 0; value < 256; ++value) {
        if ((value & place.mask) != 0) table[place.byte][value] |= out_bit;
      }
    }
  }

  std::uint64_t Apply(const std::uint8_t* bytes) const {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < InBytes; ++i) out |= table[i][bytes[i]];
    return out;
  }
};

// Internal values hold DES bit 1 as their most significant bit.
template <std::size_t Bits>
auto InternalPosition() {
  return [](std::size_t k) { return Bits - 1 - k; };
}

// Output bit k of a block goes to byte k / 8, which a big-endian store puts at bits
// 63..56 for byte 0.
auto BlockPosition(bool lsb_first) {
  return [lsb_first](std::size_t k) {
    const std::size_t bit_in_byte = lsb_first ? k % 8 : 7 - k % 8;
    return (7 - k / 8) * 8 + bit_in_byte;
  };
}

void StoreBigEndian(std::uint64_t value, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
  }
}

struct DesTables {
  // Indexed by DesVariant::lsb_first.
  std::array<BytePermutation<8>, 2> initial;
  std::array<BytePermutation<8>, 2> inverse_initial;
  std::array<BytePermutation<8>, 2> choice1;
  // Indexed by DesVariant::pc2_47_twice.
  std::array<BytePermutation<7>, 2> choice2;
  // S-box i followed by P, indexed by the raw 6-bit group.
  std::array<std::array<std::uint32_t, 64>, 8> sp{};

  DesTables()
      : initial{BytePermutation<8>(kInitialPermutation, false, InternalPosition<64>()),
                BytePermutation<8>(kInitialPermutation, true, InternalPosition<64>())},
        inverse_initial{BytePermutation<8>(kFinalPermutation, false, BlockPosition(false)),
                        BytePermutation<8>(kFinalPermutation, false, BlockPosition(true))},
        choice1{BytePermutation<8>(kPermutedChoice1, false, InternalPosition<56>()),
                BytePermutation<8>(kPermutedChoice1, true, InternalPosition<56>())},
        choice2{BytePermutation<7>(kPermutedChoice2, false, InternalPosition<48>()),
                BytePermutation<7>(ProductChoice2(), false, InternalPosition<48>())} {
    for (std::size_t box = 0; box < 8; ++box) {
      for (std::uint32_t group = 0; group < 64; ++group) {
        const std::uint32_t row = ((group >> 4) & 2) | (group & 1);
        const std::uint32_t column = (group >> 1) & 0x0F;
        const std::uint32_t before_p = std::uint32_t{kSBoxes[box][row * 16 + column]}
                                       << (28 - 4 * box);
        std::uint32_t after_p = 0;
        for (std::size_t k = 0; k < kPermutationP.size(); ++k) {
          after_p |= ((before_p >> (32 - kPermutationP[k])) & 1u) << (31 - k);
        }
        sp[box][group] = after_p;
      }
    }
  }

  static std::array<std::uint8_t, 48> ProductChoice2() {
    std::array<std::uint8_t, 48> choice = kPermutedChoice2;
    choice[kProductPc2Entry] = kProductPc2Source;
    return choice;
  }
};

const DesTables& Tables() {
  static const DesTables tables;
  return tables;
}

std::uint32_t Feistel(const DesTables& tables, std::uint32_t right, std::uint64_t subkey) {
  // E as a 34-bit window: bit 32, bits 1..32, bit 1; group i starts at bit 4i of it.
  const std::uint64_t window =
      (std::uint64_t{right & 1u} << 33) | (std::uint64_t{right} << 1) | (right >> 31);
  std::uint32_t out = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t group = ((window >> (28 - 4 * i)) ^ (subkey >> (42 - 6 * i))) & 0x3F;
    out |= tables.sp[i][group];
  }
  return out;
}

template <bool kDecrypt>
DesBlock Crypt(const CDES::KeySchedule& schedule, const DesBlock& input) {
  const DesTables& tables = Tables();
  const std::size_t order = schedule.variant.lsb_first ? 1 : 0;
  const std::uint64_t permuted = tables.initial[order].Apply(input.data());
  std::uint32_t left = static_cast<std::uint32_t>(permuted >> 32);
  std::uint32_t right = static_cast<std::uint32_t>(permuted);
  for (std::size_t round = 0; round < 16; ++round) {
    const std::uint64_t subkey = schedule.subkeys[kDecrypt ? 15 - round : round];
    const std::uint32_t next = left ^ Feistel(tables, right, subkey);
    left = right;
    right = next;
  }
  std::array<std::uint8_t, 8> preoutput{};
  StoreBigEndian((std::uint64_t{right} << 32) | left, preoutput.data(), preoutput.size());
  DesBlock output{};
  StoreBigEndian(tables.inverse_initial[order].Apply(preoutput.data()), output.data(),
                 output.size());
  return output;
}

std::uint32_t RotateHalf(std::uint32_t half, unsigned shift) {
  constexpr std::uint32_t kHalfMask = (1u << 28) - 1;
  return ((half << shift) | (half >> (28 - shift))) & kHalfMask;
}

}  // namespace

CDES::KeySchedule CDES::MakeKeySchedule(std::string_view key8, DesVariant variant) {
  DesBlock key{};
  std::copy_n(key8.begin(), std::min(key8.size(), key.size()), key.begin());
  const DesTables& tables = Tables();
  const std::uint64_t chosen = tables.choice1[variant.lsb_first ? 1 : 0].Apply(key.data());
  std::uint32_t c = static_cast<std::uint32_t>(chosen >> 28);
  std::uint32_t d = static_cast<std::uint32_t>(chosen) & ((1u << 28) - 1);

  KeySchedule schedule;
  schedule.variant = variant;
  const BytePermutation<7>& choice2 = tables.choice2[variant.pc2_47_twice ? 1 : 0];
  for (std::size_t round = 0; round < 16; ++round) {
    c = RotateHalf(c, kLeftShifts[round]);
    d = RotateHalf(d, kLeftShifts[round]);
    std::array<std::uint8_t, 7> halves{};
    StoreBigEndian((std::uint64_t{c} << 28) | d, halves.data(), halves.size());
    schedule.subkeys[round] = choice2.Apply(halves.data());
  }
  return schedule;
}

DesBlock CDES::EncryptBlock(const KeySchedule& schedule, const DesBlock& input) {
  return Crypt<false>(schedule, input);
}

DesBlock CDES::DecryptBlock(const KeySchedule& schedule, const DesBlock& input) {
  return Crypt<true>(schedule, input);
}

}  // namespace krv
