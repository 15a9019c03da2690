// The DES block cipher of the configuration file, with its two departures from FIPS 46-3
// as parameters, and the one-block-per-character file format built on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

struct DesVariant {
  bool lsb_first = true;     // bits of each byte read least significant first
  bool pc2_47_twice = true;  // the 36th entry of PC-2 is 47 instead of 48
};
inline constexpr DesVariant kProductDes{true, true};
inline constexpr DesVariant kStandardDes{false, false};

using DesBlock = std::array<std::uint8_t, 8>;

class CDES {
 public:
  struct KeySchedule {
    std::array<std::uint64_t, 16> subkeys{};  // 48-bit subkeys
    DesVariant variant;
  };

  virtual ~CDES() = default;

  // The key is the first 8 bytes of key8; a shorter key is completed with zero bytes.
  static KeySchedule MakeKeySchedule(std::string_view key8, DesVariant variant = kProductDes);
  static DesBlock EncryptBlock(const KeySchedule& schedule, const DesBlock& input);
  static DesBlock DecryptBlock(const KeySchedule& schedule, const DesBlock& input);

  // 1 on success, -3 when the file can't be written.
  int EncryptToFile(std::string_view key, std::string_view text, const std::string& path,
                    DesVariant variant = kProductDes);
  // 1 on success, 0 when the file is larger than capacity, -3 when it can't be read.
  int DecryptFromFile(std::string_view key, char* buffer, const std::string& path,
                      std::size_t capacity, DesVariant variant = kProductDes);
  // The text stored in the file; empty when missing, empty or unreadable.
  std::string LoadEncryptedText(std::string_view key, const std::string& path,
                                DesVariant variant = kProductDes);
};

}  // namespace krv
