// Sorting a column given as a list of cell texts, and reading the result back as texts.
#pragma once

#include <string>
#include <vector>

#include "controls/sort_list_rules.h"

namespace krv::test {

using Cells = std::vector<std::string>;

template <typename SortRows>
Cells SortCells(const Cells& cells, bool ascending, SortRows sort_rows) {
  const std::vector<int> order = sort_rows(
      static_cast<int>(cells.size()),
      [&cells](int row) -> std::string_view { return cells[static_cast<std::size_t>(row)]; },
      ascending);
  Cells sorted;
  for (const int row : order) sorted.push_back(cells[static_cast<std::size_t>(row)]);
  return sorted;
}

}  // namespace krv::test
