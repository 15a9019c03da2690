#include "krvsafe/json_output.h"

#include <cstdio>
#include <ostream>

#include "foundation/codec.h"
#include "foundation/text.h"

namespace krv::cli {

Json MakeJsonText(std::string_view gbk) {
  return GbkToUtf8(TrimBlanks(std::string(gbk)));
}

void WriteJson(std::ostream& out, const Json& document) {
  const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    char code[8];
    if (byte == 0x7F) {
      escaped += "\\u007f";
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(code, sizeof code, "\\u%04x", next);
      escaped += code;
      ++i;
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  out << escaped << '\n';
}

}  // namespace krv::cli
