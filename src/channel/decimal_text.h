#pragma once

#include <string_view>

namespace krv {

// A decimal number read the way the C runtime's atoi reads it: leading blanks skipped,
// an optional sign, digits up to the first other character; 0 without digits. Values
// beyond the int range give INT_MAX or INT_MIN.
int ReadDecimalLikeAtoi(std::string_view text);

}  // namespace krv
