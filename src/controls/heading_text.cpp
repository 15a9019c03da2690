/*
 * Splits the heading at each ";" and each entry at its first ",", collecting names and clamped
 * widths until an entry lacks a comma.
 */
#include "controls/heading_text.h"

#include <algorithm>

#include "channel/decimal_text.h"
#include "foundation/text.h"

namespace krv {

std::vector<HeadingColumn> ParseHeadingText(std::string_view heading) {
  std::vector<HeadingColumn> columns;
  std::size_t start = 0;
  while (start <= heading.size()) {
    std::size_t end = FindText(heading, ";", start);
    if (end == std::string::npos) end = heading.size();
    const std::string_view entry = heading.substr(start, end - start);
    const std::size_t comma = FindText(entry, ",");
    // A trailing ";" leaves an empty last entry, which ends the list here, so "ID,28;" gives one
    // column.
    if (comma == std::string::npos) break;
    columns.push_back({std::string(entry.substr(0, comma)),
                       std::max(0, ReadDecimalLikeAtoi(entry.substr(comma + 1)))});
    start = end + 1;
  }
  return columns;
}

}  // namespace krv
