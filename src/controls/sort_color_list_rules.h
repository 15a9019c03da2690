// How the coloured day list (CSortColorListCtrl) orders its rows by one column. Each
// cell is read as one of three kinds: an integer (digits only; an empty cell is 0), a
// DD/MM/YYYY date, or a text. Integers compare by value, dates by year, month and day,
// texts letter by letter with lower case before upper case where they differ only in
// case, other characters by their GBK code (which orders the common Chinese characters
// by their reading). In a column that mixes kinds, integers come before dates and dates
// before texts, so every order is consistent.
//
// As in the plain sortable list, sorting many rows compares precomputed keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "controls/sort_list_rules.h"

namespace krv {

enum class ColorCellKind { kInteger, kDate, kText };

struct ColorSortKey {
  ColorCellKind kind = ColorCellKind::kText;
  int value = 0;             // integers: the value; dates: YYYYMMDD
  std::string folded;        // texts: ASCII letters lowered
  std::string case_swapped;  // texts: ASCII letters in the other case, deciding ties
};

// Blanks around the cell are ignored when its kind is read.
ColorCellKind ClassifyColorCell(std::string_view cell);

ColorSortKey MakeColorSortKey(std::string_view cell);

// Below, equal to or above 0 as a sorts before, with or after b in ascending order.
int CompareColorSortKeys(const ColorSortKey& a, const ColorSortKey& b);
int CompareColorCells(std::string_view a, std::string_view b);

// The row indices in sorted order; rows that compare equal keep their order.
std::vector<int> SortColorListRows(int row_count, const CellTextFunction& cell, bool ascending);

}  // namespace krv
