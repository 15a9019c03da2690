/*
 * Builds one sort key per cell, choosing integer, date or text from the trimmed cell. Keys are
 * ordered first by kind and then within the kind, so a mixed column still sorts consistently.
 * SortColorListRows makes all the keys in one pass and hands them to the stable SortRowsByKeys.
 */
#include "controls/sort_color_list_rules.h"

#include <algorithm>

#include "channel/decimal_text.h"
#include "controls/sorted_rows.h"
#include "foundation/text.h"

namespace krv {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True for an empty view too, so a blank cell classifies as an integer.
bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

// DD/MM/YYYY: digits everywhere but the two slashes.
bool IsDayMonthYear(std::string_view text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
  return IsDigits(text.substr(0, 2)) && IsDigits(text.substr(3, 2)) && IsDigits(text.substr(6));
}

int DigitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

std::string SwapAsciiCase(std::string_view text) {
  std::string swapped(text);
  for (std::size_t i = 0; i < swapped.size(); ++i) {
    char& c = swapped[i];
    // The byte after one that IsLeadByte accepts is skipped, so its case stays as it is even when
    // it falls in A-Z or a-z.
    if (IsLeadByte(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return swapped;
}

template <typename T>
int CompareValues(const T& a, const T& b) {
  // Gives a three-way result from the operators alone. It also works for the enum, whose
  // declaration order makes integers < dates < texts.
  return (a > b) - (a < b);
}

}  // namespace

ColorCellKind ClassifyColorCell(std::string_view cell) {
  const std::string_view text = TrimWhiteSpace(cell);
  if (IsDigits(text)) return ColorCellKind::kInteger;
  if (IsDayMonthYear(text)) return ColorCellKind::kDate;
  return ColorCellKind::kText;
}

ColorSortKey MakeColorSortKey(std::string_view cell) {
  ColorSortKey key;
  key.kind = ClassifyColorCell(cell);
  const std::string_view text = TrimWhiteSpace(cell);
  switch (key.kind) {
    case ColorCellKind::kInteger:
      key.value = ReadDecimalLikeAtoi(text);
      break;
    case ColorCellKind::kDate:
      // YYYYMMDD makes integer order match date order: "25/12/2023" gives 2023*10000 + 12*100 + 25
      // = 20231225.
      key.value = DigitsValue(text.substr(6)) * 10000 + DigitsValue(text.substr(3, 2)) * 100 +
                  DigitsValue(text.substr(0, 2));
      break;
    case ColorCellKind::kText:
      // Text keys come from the untrimmed cell, so surrounding blanks do count when texts are
      // compared.
      key.folded = LowerAsciiLetters(cell);
      key.case_swapped = SwapAsciiCase(cell);
      break;
  }
  return key;
}

int CompareColorSortKeys(const ColorSortKey& a, const ColorSortKey& b) {
  if (a.kind != b.kind) return CompareValues(a.kind, b.kind);
  if (a.kind != ColorCellKind::kText) return CompareValues(a.value, b.value);
  if (const int folded = CompareValues(a.folded, b.folded); folded != 0) return folded;
  // Reached only for texts that are equal but for case: "a" and "A" swap to "A" and "a", and since
  // 'A' is below 'a' the lower-case cell sorts first.
  return CompareValues(a.case_swapped, b.case_swapped);
}

int CompareColorCells(std::string_view a, std::string_view b) {
  return CompareColorSortKeys(MakeColorSortKey(a), MakeColorSortKey(b));
}

std::vector<int> SortColorListRows(int row_count, const CellTextFunction& cell, bool ascending) {
  std::vector<ColorSortKey> keys;
  keys.reserve(static_cast<std::size_t>(std::max(row_count, 0)));
  for (int row = 0; row < row_count; ++row) keys.push_back(MakeColorSortKey(cell(row)));
  return SortRowsByKeys(keys, CompareColorSortKeys, ascending);
}

}  // namespace krv
