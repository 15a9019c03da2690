// How the sortable list (CSortListCtrl: the management lists and the viewers' entry
// lists) orders its rows by one column. A column is numeric when every non-empty cell
// is a number, otherwise textual. Numbers compare by their integer part; texts without
// regard to the case of ASCII letters, double-byte characters by their GBK code.
//
// Sorting many rows compares each pair through precomputed keys: one pass makes a key
// per cell, so no comparison reads or converts a cell again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// A cell's text by row index. Views need to live only until the call returns.
using CellTextFunction = std::function<std::string_view(int row)>;

enum class ListColumnKind { kNumeric, kText };

// Blanks around the cell ignored, an optional leading "+" or "-", then only digits and
// at most one ".".
bool IsListNumber(std::string_view cell);

// Numeric when every non-empty cell is a number.
ListColumnKind ClassifyListColumn(int row_count, const CellTextFunction& cell);

struct ListSortKey {
  int value = 0;     // numeric columns: the integer part, as atoi reads it
  std::string text;  // textual columns: ASCII letters lowered
};

ListSortKey MakeListSortKey(std::string_view cell, ListColumnKind kind);

// Below, equal to or above 0 as a sorts before, with or after b in ascending order.
int CompareListSortKeys(const ListSortKey& a, const ListSortKey& b, ListColumnKind kind);
// The same for two cell texts.
int CompareListCells(std::string_view a, std::string_view b, ListColumnKind kind);

// The row indices in sorted order; rows that compare equal keep their order.
std::vector<int> SortListRows(int row_count, const CellTextFunction& cell, bool ascending);

}  // namespace krv
