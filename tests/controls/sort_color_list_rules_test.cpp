#include "controls/sort_color_list_rules.h"

#include <gtest/gtest.h>

#include "list_sort_fixture.h"

namespace krv {
namespace {

using test::Cells;

TEST(SortColorList, CellKinds) {
  constexpr auto kInteger = ColorCellKind::kInteger;
  constexpr auto kDate = ColorCellKind::kDate;
  constexpr auto kText = ColorCellKind::kText;
  struct Case {
    std::string cell;
    ColorCellKind kind;
  } cases[] = {
      {"42", kInteger},
      {"", kInteger},
      {" 7", kInteger},
      {"-1", kText},
      {"2.5", kText},
      {"01/02/2024", kDate},
      {" 31/01/2024", kDate},
      {"1/2/2024", kText},
      {"01-02-2024", kText},
      {"01/02/24", kText},
      {"2024-05-01", kText},
      {"aa/bb/cccc", kText},
      {"msg2024-05-01(1.2.3.4).log", kText},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyColorCell(c.cell), c.kind) << c.cell;
}

TEST(SortColorList, Comparisons) {
  struct Case {
    std::string a, b;
    int expected;
  } cases[] = {
      {"9", "10", -1},
      {"", "0", 0},
      {" 2", " 10", -1},                // the day list's cells begin with a blank
      {"01/02/2024", "31/01/2024", 1},  // February after January
      {"31/12/2023", "01/01/2024", -1},
      {"15/06/2024", "15/06/2024", 0},
      {"2024-05-01", "2024-04-30", 1},
      {"a", "A", -1},  // lower case first where only the case differs
      {"A", "b", -1},
      {"ab", "Ab", -1},
      {"B", "a", 1},
      {"中", "中", 0},
      {"abc", "中", -1},
      {"99", "01/01/2000", -1},  // integers, then dates, then texts
      {"01/01/2000", "a", -1},
      {"5", "abc", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareColorCells(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareColorCells(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(SortColorList, ColumnsSortInBothDirections) {
  struct Case {
    Cells cells, ascending, descending;
  } cases[] = {
      {{" 1", " 10", " 2", " 9"}, {" 1", " 2", " 9", " 10"}, {" 10", " 9", " 2", " 1"}},
      {{"2024-05-03", "2024-05-01", "2024-05-02"},
       {"2024-05-01", "2024-05-02", "2024-05-03"},
       {"2024-05-03", "2024-05-02", "2024-05-01"}},
      {{"01/02/2024", "31/01/2024", "15/01/2023"},
       {"15/01/2023", "31/01/2024", "01/02/2024"},
       {"01/02/2024", "31/01/2024", "15/01/2023"}},
      {{"b", "x", "5", "B", "01/01/2020", "a"},
       {"5", "01/01/2020", "a", "b", "B", "x"},
       {"x", "B", "b", "a", "01/01/2020", "5"}},
      {{"7", "07", "7"}, {"7", "07", "7"}, {"7", "07", "7"}},  // equal values keep their order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::SortCells(c.cells, true, SortColorListRows), c.ascending);
    EXPECT_EQ(test::SortCells(c.cells, false, SortColorListRows), c.descending);
  }
}

}  // namespace
}  // namespace krv
