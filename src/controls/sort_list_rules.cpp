/*
 * Decides once per column whether every cell is a number. It then builds one integer or
 * lowered-text key per cell for that kind and sorts the row indices by those keys with the shared
 * stable sort.
 */
#include "controls/sort_list_rules.h"

#include <algorithm>

#include "channel/decimal_text.h"
#include "controls/sorted_rows.h"
#include "foundation/text.h"

namespace krv {
namespace {

int Sign(int difference) {
  return (difference > 0) - (difference < 0);
}

}  // namespace

bool IsListNumber(std::string_view cell) {
  std::string_view text = TrimWhiteSpace(cell);
  // Only one sign is dropped. After it, any run of digits with at most one point passes, including
  // an empty rest, so a lone "-" or an all-blank cell counts as a number.
  if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
  bool point_seen = false;
  for (const char c : text) {
    if (c == '.' && !point_seen) {
      point_seen = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

ListColumnKind ClassifyListColumn(int row_count, const CellTextFunction& cell) {
  for (int row = 0; row < row_count; ++row) {
    const std::string_view text = cell(row);
    // Empty cells are skipped, so a column of only empty cells is numeric.
    if (!text.empty() && !IsListNumber(text)) return ListColumnKind::kText;
  }
  return ListColumnKind::kNumeric;
}

ListSortKey MakeListSortKey(std::string_view cell, ListColumnKind kind) {
  // Numeric keys keep only the integer part, so "12.7" and "12" compare equal.
  if (kind == ListColumnKind::kNumeric) return {ReadDecimalLikeAtoi(cell), {}};
  return {0, LowerAsciiLetters(cell)};
}

int CompareListSortKeys(const ListSortKey& a, const ListSortKey& b, ListColumnKind kind) {
  if (kind == ListColumnKind::kNumeric) return (a.value > b.value) - (a.value < b.value);
  // string::compare may return any magnitude; Sign reduces it to -1, 0 or 1.
  return Sign(a.text.compare(b.text));
}

int CompareListCells(std::string_view a, std::string_view b, ListColumnKind kind) {
  return CompareListSortKeys(MakeListSortKey(a, kind), MakeListSortKey(b, kind), kind);
}

std::vector<int> SortListRows(int row_count, const CellTextFunction& cell, bool ascending) {
  const ListColumnKind kind = ClassifyListColumn(row_count, cell);
  std::vector<ListSortKey> keys;
  keys.reserve(static_cast<std::size_t>(std::max(row_count, 0)));
  for (int row = 0; row < row_count; ++row) keys.push_back(MakeListSortKey(cell(row), kind));
  return SortRowsByKeys(
      keys,
      [kind](const ListSortKey& a, const ListSortKey& b) {
        return CompareListSortKeys(a, b, kind);
      },
      ascending);
}

}  // namespace krv
