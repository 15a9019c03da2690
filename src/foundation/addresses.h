#pragma once

#include <string_view>

namespace krv {

// Exactly four numbers 0..255 in canonical "%d.%d.%d.%d" form: no leading zeros, signs,
// blanks or trailing characters.
bool IsValidIPv4(std::string_view text);

}  // namespace krv
