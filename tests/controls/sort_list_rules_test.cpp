#include "controls/sort_list_rules.h"

#include <gtest/gtest.h>

#include "list_sort_fixture.h"

namespace krv {
namespace {

using test::Cells;

TEST(SortList, NumberTest) {
  struct Case {
    std::string cell;
    bool number;
  } cases[] = {
      {"10", true},   {"-3", true},     {"+7", true},        {"2.5", true},
      {"12  ", true}, {" 12", true},    {"12\t", true},      {"", true},
      {".", true},    {"1.2.3", false}, {"10.0.0.5", false}, {"1e5", false},
      {"--1", false}, {"1-", false},    {"abc", false},      {"１２", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsListNumber(c.cell), c.number) << "[" << c.cell << "]";
}

TEST(SortList, ComparisonsByColumnKind) {
  constexpr auto kNumeric = ListColumnKind::kNumeric;
  constexpr auto kText = ListColumnKind::kText;
  struct Case {
    std::string a, b;
    ListColumnKind kind;
    int expected;
  } cases[] = {
      {"9", "10", kNumeric, -1},
      {"2.5", "2", kNumeric, 0},  // compared by their integer part
      {"-3", "+2", kNumeric, -1},
      {"", "0", kNumeric, 0},
      {"2147483648", "2147483647", kNumeric, 0},    // beyond int: as atoi clamps them
      {"-2000000000", "2000000000", kNumeric, -1},  // no overflowing difference
      {"b", "B", kText, 0},
      {"apple", "Banana", kText, -1},
      {"10", "9", kText, -1},
      {"_x", "Ax", kText, -1},  // letters compare as lower case, after "_"
      {"中文", "abc", kText, 1},
      {"丄", "乤", kText, -1},  // 0x81 0x41 stays before 0x81 0x61: no letter inside
      {"", "a", kText, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareListCells(c.a, c.b, c.kind), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareListCells(c.b, c.a, c.kind), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(SortList, ColumnsSortByTheirKindInBothDirections) {
  struct Case {
    Cells cells, ascending, descending;
  } cases[] = {
      {{"10", "9", "", "-1", "2.5", "2"},
       {"-1", "", "2.5", "2", "9", "10"},
       {"10", "9", "2.5", "2", "", "-1"}},
      // b and B compare equal and keep their order in both directions.
      {{"b", "B", "a", "C"}, {"a", "b", "B", "C"}, {"C", "b", "B", "a"}},
      // One text makes the whole column textual.
      {{"10", "9", "x"}, {"10", "9", "x"}, {"x", "9", "10"}},
      {{"10.0.0.9", "10.0.0.10", "9.9.9.9"},
       {"10.0.0.10", "10.0.0.9", "9.9.9.9"},
       {"9.9.9.9", "10.0.0.9", "10.0.0.10"}},
      {{}, {}, {}},
      {{"只"}, {"只"}, {"只"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::SortCells(c.cells, true, SortListRows), c.ascending);
    EXPECT_EQ(test::SortCells(c.cells, false, SortListRows), c.descending);
  }
}

}  // namespace
}  // namespace krv
