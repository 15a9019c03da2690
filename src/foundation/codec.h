// The one place where GBK text meets Unicode (terminal output, the window layer).
#pragma once

#include <string>
#include <string_view>

namespace krv {

// Bytes that are not valid GBK become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// Characters that GBK lacks become "?".
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace krv
