// Texts the client must not carry in the clear (built-in keys, service addresses) are
// stored scrambled and descrambled when needed. tools/krvsafe-scramble makes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

std::string DescrambleText(std::string_view scrambled, std::uint16_t k1, std::uint16_t k2,
                           std::uint16_t initial_key);
std::string ScrambleText(std::string_view plain, std::uint16_t k1, std::uint16_t k2,
                         std::uint16_t initial_key);

std::string DescramblePairs(std::string_view scrambled);
std::string ScramblePairs(std::string_view plain);

}  // namespace krv
