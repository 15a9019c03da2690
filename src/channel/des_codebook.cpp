/*
 * Encrypts the 256 character blocks of one key schedule once and files each packed cipher block in
 * an open-addressed table with linear probing. Decryption probes that table and runs a full DES
 * decryption only when the block is absent.
 */
#include "channel/des_codebook.h"

#include <cstring>

namespace krv {

DesBlock MakeCharacterBlock(std::uint8_t c) {
  DesBlock block{};
  for (std::size_t j = 0; j < block.size(); ++j) block[j] = (c >> j) & 1u;
  return block;
}

std::uint8_t ReadCharacterBlock(const DesBlock& plain) {
  unsigned value = 0;
  for (std::size_t j = 0; j < plain.size(); ++j) value |= unsigned{plain[j]} << j;
  return static_cast<std::uint8_t>(value);
}

DesCodebook::DesCodebook(const CDES::KeySchedule& schedule) : schedule_(schedule) {
  slot_char_.fill(-1);
  for (unsigned c = 0; c < cipher_.size(); ++c) {
    cipher_[c] = CDES::EncryptBlock(schedule_, MakeCharacterBlock(static_cast<std::uint8_t>(c)));
    const std::uint64_t packed = Pack(cipher_[c]);
    std::size_t slot = SlotOf(packed);
    while (slot_char_[slot] >= 0) slot = (slot + 1) % kSlots;
    slot_block_[slot] = packed;
    slot_char_[slot] = static_cast<std::int16_t>(c);
  }
}

std::uint8_t DesCodebook::DecryptCharacter(const DesBlock& block) const {
  const std::uint64_t packed = Pack(block);
  for (std::size_t slot = SlotOf(packed); slot_char_[slot] >= 0; slot = (slot + 1) % kSlots) {
    if (slot_block_[slot] == packed) return static_cast<std::uint8_t>(slot_char_[slot]);
  }
  // Reached at the first empty slot, meaning no character encrypts to this block under this key.
  return ReadCharacterBlock(CDES::DecryptBlock(schedule_, block));
}

std::uint64_t DesCodebook::Pack(const DesBlock& block) {
  std::uint64_t packed = 0;
  std::memcpy(&packed, block.data(), sizeof packed);
  return packed;
}

std::size_t DesCodebook::SlotOf(std::uint64_t packed) {
  // Keeps the top 10 bits of the 64-bit product, a slot in 0..1023 matching kSlots.
  return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ull) >> 54);
}

}  // namespace krv
