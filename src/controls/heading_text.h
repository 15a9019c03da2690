// The columns of a list written as one text: entries separated by ";", each a column
// name, "," and a width in pixels, e.g. "ID,28;时间,120;路径,0". A width of 0 hides the
// column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct HeadingColumn {
  std::string name;
  int width = 0;
  bool operator==(const HeadingColumn&) const = default;
};

// The columns in order. The list ends at the first entry without ","; the name is what
// stands before the first ",", the width is read as the C runtime's atoi reads it, and a
// negative width counts as 0.
std::vector<HeadingColumn> ParseHeadingText(std::string_view heading);

}  // namespace krv
