/*
 * Computes where the day-log viewers' controls go for the current client size, starting from the
 * geometry the window was designed with. LayOutViewer copies the designed layout and pins the
 * caption buttons to the right edge. It stretches both lists to a fixed margin above the bottom
 * and moves the bottom row of controls to fixed offsets from the bottom edge. GetEntryColumnWidths
 * divides width between the entry list's operator and detail columns. The helpers Span and AtRows
 * turn edge positions into clamped rectangles.
 */
#include "viewers/viewer_layout.h"

#include <algorithm>

namespace krv {
namespace {

constexpr int kButtonSize = 24;
constexpr int kButtonTop = 8;
constexpr int kListBottomMargin = 50;   // lists end this far above the bottom
constexpr int kListRightMargin = 10;    // the entry list ends this far left of the right
constexpr int kLineTopMargin = 28;      // status line, labels and links: from H − 28
constexpr int kLineBottomMargin = 13;   // ... to H − 13
constexpr int kFieldTopMargin = 31;     // keyword box and "检索": from H − 31
constexpr int kFieldBottomMargin = 11;  // ... to H − 11
constexpr int kWideWindow = 1100;

// Turns edges into a rectangle; when a window is so small that an edge pair is inverted, the width
// or height becomes 0 instead of negative.
LayoutRect Span(int left, int top, int right, int bottom) {
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Keeps x and width, runs from top to bottom.
LayoutRect AtRows(const LayoutRect& designed, int top, int bottom) {
  return Span(designed.x, top, designed.x + designed.width, bottom);
}

}  // namespace

EntryColumnWidths GetEntryColumnWidths(int client_width) {
  // Example: at 1000 pixels the narrow pair 160/100 applies; at 1300 the operator column gets 500
  // and detail gets 1300 − 1100 = 200; at 1150 the 50 left over is raised to 100.
  if (client_width < kWideWindow) return {160, kLeastDetailColumnWidth};
  return {500, std::max(client_width - kWideWindow, kLeastDetailColumnWidth)};
}

std::optional<ViewerGeometry> LayOutViewer(const ViewerGeometry& designed, int width, int height,
                                           ViewerWindowState state) {
  if (state == ViewerWindowState::kMinimized) return std::nullopt;
  ViewerGeometry geometry = designed;
  // Close sits 34 pixels from the right edge and maximize 68; restore shares maximize's rectangle,
  // and the two visibility flags decide which of them shows.
  geometry.close_button = {width - 34, kButtonTop, kButtonSize, kButtonSize};
  geometry.maximize_button = {width - 68, kButtonTop, kButtonSize, kButtonSize};
  geometry.restore_button = geometry.maximize_button;
  geometry.maximize_visible = state != ViewerWindowState::kMaximized;
  geometry.restore_visible = state == ViewerWindowState::kMaximized;

  const int list_bottom = height - kListBottomMargin;
  // The day list keeps its designed left, top and width and only grows downward; the entry list
  // also grows to the right edge.
  geometry.day_list = AtRows(designed.day_list, designed.day_list.y, list_bottom);
  geometry.entry_list =
      Span(designed.entry_list.x, designed.entry_list.y, width - kListRightMargin, list_bottom);

  const int line_top = height - kLineTopMargin;
  const int line_bottom = height - kLineBottomMargin;
  geometry.status_line = AtRows(designed.status_line, line_top, line_bottom);
  geometry.keyword_label = AtRows(designed.keyword_label, line_top, line_bottom);
  for (std::size_t i = 0; i < geometry.paging_links.size(); ++i) {
    geometry.paging_links[i] = AtRows(designed.paging_links[i], line_top, line_bottom);
  }
  const int field_top = height - kFieldTopMargin;
  const int field_bottom = height - kFieldBottomMargin;
  geometry.keyword_box = AtRows(designed.keyword_box, field_top, field_bottom);
  geometry.search_button = AtRows(designed.search_button, field_top, field_bottom);

  geometry.entry_columns = GetEntryColumnWidths(width);
  return geometry;
}

}  // namespace krv
