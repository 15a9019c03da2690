/*
 * Looks up the two built-in keys. Each call reads an override from the [Security] section of the
 * settings ini and descrambles it, falling back to the compiled-in scrambled default when the
 * override is absent or malformed.
 */
#include "storage/builtin_keys.h"

#include <string_view>

#include "foundation/scramble.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

constexpr std::string_view kSecuritySection = "Security";
constexpr std::string_view kFrameSeedKey = "FrameSeed";
constexpr std::string_view kConfigKeyConstantKey = "ConfigKeyConstant";

// The built-in values, made by tools/krvsafe-scramble; never written here in the clear.
constexpr std::string_view kScrambledFrameSeed = "echlkigcjsjcbq";
constexpr std::string_view kScrambledConfigKeyConstant = "cxerkgjgiajhccevdphwezkhdtjmbicg";

std::string Descramble(std::string_view scrambled) {
  return DescrambleText(scrambled, kBuiltinKeyK1, kBuiltinKeyK2, kBuiltinKeyInitial);
}

// The length must match exactly and every character must be printable ASCII, 0x20 to 0x7E.
bool IsWellFormed(std::string_view value, std::size_t length) {
  if (value.size() != length) return false;
  for (const char c : value) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Read afresh every time, so a changed ini file takes effect without a restart.
std::string GetBuiltinKey(std::string_view name, std::string_view scrambled_default,
                          std::size_t length) {
  const std::string scrambled = CIniReader(GetSettingsIniPath()).ReadValue(kSecuritySection, name);
  // A key that is present but blank counts as no override.
  if (!scrambled.empty()) {
    std::string value = Descramble(scrambled);
    if (IsWellFormed(value, length)) return value;
  }
  // An empty or rejected override both end here; the default itself is not checked.
  return Descramble(scrambled_default);
}

}  // namespace

std::string GetFrameSeed() {
  return GetBuiltinKey(kFrameSeedKey, kScrambledFrameSeed, kFrameSeedLength);
}

std::string GetConfigKeyConstant() {
  return GetBuiltinKey(kConfigKeyConstantKey, kScrambledConfigKeyConstant,
                       kConfigKeyConstantLength);
}

}  // namespace krv
