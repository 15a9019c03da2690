// The two built-in keys of the product are settings whose defaults are compiled in,
// scrambled. An administrator may override them in KrvSafeClient.ini, section
// [Security], with values scrambled by tools/krvsafe-scramble:
//   FrameSeed          the 7-character seed of the binding commands' frames
//                      (client and server must agree on it);
//   ConfigKeyConstant  the 16-character constant of the configuration file's key
//                      (changing it makes existing configuration files unreadable).
// Both are scrambled with ScrambleText and the parameters below, that is with
//   krvsafe-scramble text 46021 10839 27934 VALUE
// An override that does not descramble to the right number of printable ASCII characters
// is ignored and the built-in value is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace krv {

inline constexpr std::uint16_t kBuiltinKeyK1 = 46021;
inline constexpr std::uint16_t kBuiltinKeyK2 = 10839;
inline constexpr std::uint16_t kBuiltinKeyInitial = 27934;

inline constexpr std::size_t kFrameSeedLength = 7;
inline constexpr std::size_t kConfigKeyConstantLength = 16;

std::string GetFrameSeed();
std::string GetConfigKeyConstant();

}  // namespace krv
