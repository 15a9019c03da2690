// The configuration file spends one DES block on every character, so under one key a
// file holds at most 256 distinct blocks. The codebook encrypts those 256 once per file
// operation; reading maps them back and decrypts only blocks it has never seen.
#pragma once

#include <array>
#include <cstdint>

#include "channel/des_cipher.h"

namespace krv {

// The plain block of a character: byte j is bit j of c.
DesBlock MakeCharacterBlock(std::uint8_t c);

// The character a decrypted block stands for: byte j shifted left by j, all ORed,
// cut to eight bits. Any block gives some character, so a wrong key yields noise.
std::uint8_t ReadCharacterBlock(const DesBlock& plain);

class DesCodebook {
 public:
  explicit DesCodebook(const CDES::KeySchedule& schedule);

  const DesBlock& EncryptCharacter(std::uint8_t c) const { return cipher_[c]; }
  std::uint8_t DecryptCharacter(const DesBlock& block) const;

 private:
  static constexpr std::size_t kSlots = 1024;  // load factor 1/4: probes stay short
  static std::uint64_t Pack(const DesBlock& block);
  static std::size_t SlotOf(std::uint64_t packed);

  CDES::KeySchedule schedule_;
  std::array<DesBlock, 256> cipher_{};
  std::array<std::uint64_t, kSlots> slot_block_{};
  std::array<std::int16_t, kSlots> slot_char_{};  // -1: empty
};

}  // namespace krv
