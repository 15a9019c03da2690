/*
 * Checks LayOutViewer, which places the viewer's controls for a given client size and window state
 * from one designed geometry. The lists keep their top-left corner and stretch to the right and
 * bottom edges, while the bottom row of controls keeps its x and follows the bottom edge. The
 * window buttons are placed from the right edge. The entry column widths come from
 * GetEntryColumnWidths alone, and a minimised window gets no layout.
 */
#include "viewers/viewer_layout.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

// The designed geometry that every test lays out; its entry_columns {120, 150} never appear in a
// result.
ViewerGeometry Designed() {
  ViewerGeometry designed;
  designed.day_list = {10, 70, 180, 400};
  designed.entry_list = {200, 70, 600, 400};
  designed.status_line = {10, 480, 300, 15};
  designed.keyword_label = {330, 480, 50, 15};
  designed.paging_links = {
      {{600, 480, 30, 15}, {640, 480, 40, 15}, {690, 480, 40, 15}, {740, 480, 30, 15}}};
  designed.keyword_box = {385, 478, 120, 20};
  designed.search_button = {510, 478, 60, 20};
  designed.entry_columns = {120, 150};
  return designed;
}

TEST(ViewerLayout, ControlsFollowTheEdges) {
  const auto geometry = LayOutViewer(Designed(), 1280, 720, ViewerWindowState::kNormal);
  ASSERT_TRUE(geometry.has_value());
  // The close button sits at 1280 - 34 = 1246, and maximize and restore share the slot 34 pixels
  // to its left.
  EXPECT_EQ(geometry->close_button, (LayoutRect{1246, 8, 24, 24}));
  EXPECT_EQ(geometry->maximize_button, (LayoutRect{1212, 8, 24, 24}));
  EXPECT_EQ(geometry->restore_button, (LayoutRect{1212, 8, 24, 24}));
  // Lists keep x, y and the day list's width; heights become 720 - 120 = 600, and the entry list's
  // width becomes 1280 - 210 = 1070.
  EXPECT_EQ(geometry->day_list, (LayoutRect{10, 70, 180, 600}));
  EXPECT_EQ(geometry->entry_list, (LayoutRect{200, 70, 1070, 600}));
  // The status line, label and links sit at 720 - 28 = 692, while the keyword box and button sit
  // at 720 - 31 = 689, keeping their x and size.
  EXPECT_EQ(geometry->status_line, (LayoutRect{10, 692, 300, 15}));
  EXPECT_EQ(geometry->keyword_label, (LayoutRect{330, 692, 50, 15}));
  const int link_x[] = {600, 640, 690, 740};
  const int link_width[] = {30, 40, 40, 30};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(geometry->paging_links[i], (LayoutRect{link_x[i], 692, link_width[i], 15}));
  }
  EXPECT_EQ(geometry->keyword_box, (LayoutRect{385, 689, 120, 20}));
  EXPECT_EQ(geometry->search_button, (LayoutRect{510, 689, 60, 20}));
}

TEST(ViewerLayout, ButtonsShownByWindowState) {
  struct Case {
    ViewerWindowState state;
    bool laid_out, maximize_visible, restore_visible;
  } cases[] = {
      {ViewerWindowState::kNormal, true, true, false},
      {ViewerWindowState::kMaximized, true, false, true},
      {ViewerWindowState::kMinimized, false, false, false},
  };
  // Maximize and restore are never visible together, and a minimised window yields no geometry at
  // all.
  for (const Case& c : cases) {
    const auto geometry = LayOutViewer(Designed(), 1000, 600, c.state);
    ASSERT_EQ(geometry.has_value(), c.laid_out);
    if (!geometry) continue;
    EXPECT_EQ(geometry->maximize_visible, c.maximize_visible);
    EXPECT_EQ(geometry->restore_visible, c.restore_visible);
  }
}

TEST(ViewerLayout, EntryColumnWidthsNeverLeaveTheDetailsHidden) {
  struct Case {
    int width;
    EntryColumnWidths columns;
  } cases[] = {
      {800, {160, 100}},  {1049, {160, 100}}, {1050, {160, 100}},
      {1099, {160, 100}}, {1100, {500, 100}}, {1150, {500, 100}},
      {1200, {500, 100}}, {1201, {500, 101}}, {1920, {500, 820}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetEntryColumnWidths(c.width), c.columns) << c.width;
    const auto geometry = LayOutViewer(Designed(), c.width, 700, ViewerWindowState::kNormal);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->entry_columns, c.columns) << c.width;
  }
}

TEST(ViewerLayout, ATinyWindowGivesNoNegativeSizes) {
  const auto geometry = LayOutViewer(Designed(), 100, 60, ViewerWindowState::kNormal);
  ASSERT_TRUE(geometry.has_value());
  // 60 - 120 and 100 - 210 would be negative, so they clamp to 0; the keyword box still follows
  // the bottom edge, at 60 - 31 = 29.
  EXPECT_EQ(geometry->day_list, (LayoutRect{10, 70, 180, 0}));
  EXPECT_EQ(geometry->entry_list, (LayoutRect{200, 70, 0, 0}));
  EXPECT_EQ(geometry->keyword_box, (LayoutRect{385, 29, 120, 20}));
}

}  // namespace
}  // namespace krv
