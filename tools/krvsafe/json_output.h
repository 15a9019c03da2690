// "--json": one JSON document on standard output for scripts, UTF-8, with stable field
// names (lower case, words joined by "_"). Texts keep their content; JSON escapes the
// control characters, and those that JSON leaves raw (DEL, U+0080 to U+009F) are
// escaped too, so a document is also safe to look at on a terminal.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string_view>

namespace krv::cli {

using Json = nlohmann::ordered_json;

// A GBK text as a JSON string (blanks around it dropped, as the table does).
Json MakeJsonText(std::string_view gbk);

// The document and a line end.
void WriteJson(std::ostream& out, const Json& document);

}  // namespace krv::cli
