// Texts the client must not carry in the clear (built-in keys, service addresses) are
// stored scrambled and descrambled when needed. tools/krvsafe-scramble makes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

// DescrambleText reads pairs of lower-case letters: each pair stands for one byte, whose
// first letter runs from 'a' to 'k' and second from 'a' to 'z'. k1, k2 and the initial
// key drive a running key; the same three values must be given to both directions.
// An odd length or a pair outside that alphabet gives the empty text.

std::string DescrambleText(std::string_view scrambled, std::uint16_t k1, std::uint16_t k2,
                           std::uint16_t initial_key);
std::string ScrambleText(std::string_view plain, std::uint16_t k1, std::uint16_t k2,
                         std::uint16_t initial_key);

// DescramblePairs reads pairs of the letters 'a' to 'p': one pair per byte. An odd
// length or a letter outside that range gives the empty text.
std::string DescramblePairs(std::string_view scrambled);
std::string ScramblePairs(std::string_view plain);

}  // namespace krv
