#include "controls/sort_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace krv {
namespace {

TEST(SortOrder, ClicksToggleTheColumnAndMoveTheArrow) {
  struct Step {
    int column;
    bool ascending;
  } steps[] = {
      {1, true}, {1, false}, {1, true}, {2, true}, {2, false}, {1, true}, {0, true}, {0, false},
  };
  SortOrderState state;
  EXPECT_EQ(state.column(), -1);
  EXPECT_EQ(state.ArrowOf(0), SortArrow::kNone);
  for (const Step& step : steps) {
    EXPECT_EQ(state.Click(step.column), step.ascending) << "column " << step.column;
    EXPECT_EQ(state.column(), step.column);
    for (int column = 0; column < 3; ++column) {
      const SortArrow expected = column != step.column ? SortArrow::kNone
                                 : step.ascending      ? SortArrow::kUp
                                                       : SortArrow::kDown;
      EXPECT_EQ(state.ArrowOf(column), expected) << "column " << column;
    }
  }
}

TEST(SortOrder, NothingChangesWhileSortingIsOff) {
  SortOrderState state;
  ASSERT_EQ(state.Click(3), true);
  state.SetAllowed(false);
  EXPECT_EQ(state.Click(3), std::nullopt);
  EXPECT_EQ(state.Click(1), std::nullopt);
  EXPECT_EQ(state.ArrowOf(3), SortArrow::kUp);
  state.SetAllowed(true);
  EXPECT_EQ(state.Click(3), false);
}

}  // namespace
}  // namespace krv
