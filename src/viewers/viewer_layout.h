// Where the controls of both day-log viewers go when the window is resized. The window
// is designed at one size; on every resize the buttons follow the top-right corner, the
// two lists grow to the bottom (the entry list also to the right) and the row of
// controls below them follows the bottom edge. Sizes in pixels of the client area.
#pragma once

#include <array>
#include <optional>

namespace krv {

struct LayoutRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LayoutRect&) const = default;
};

// Widths of the entry list's columns "操作者" and "详细".
struct EntryColumnWidths {
  int operator_width = 0;
  int detail_width = 0;
  bool operator==(const EntryColumnWidths&) const = default;
};

// "详细" never gets narrower than this, so its content stays readable at any width.
inline constexpr int kLeastDetailColumnWidth = 100;

// Below 1100 pixels: 160 and 100; from 1100 on, "操作者" 500 and "详细" the rest
// (client width − 1100), at least kLeastDetailColumnWidth.
EntryColumnWidths GetEntryColumnWidths(int client_width);

struct ViewerGeometry {
  LayoutRect close_button;     // "X"
  LayoutRect maximize_button;  // "口"
  LayoutRect restore_button;   // "="
  bool maximize_visible = true;
  bool restore_visible = false;
  LayoutRect day_list;
  LayoutRect entry_list;
  LayoutRect status_line;
  LayoutRect keyword_label;                // "关键词"
  std::array<LayoutRect, 4> paging_links;  // "首页", "前一页", "后一页", "尾页"
  LayoutRect keyword_box;
  LayoutRect search_button;  // "检索"
  EntryColumnWidths entry_columns;
  bool operator==(const ViewerGeometry&) const = default;
};

enum class ViewerWindowState { kNormal, kMaximized, kMinimized };

// The geometry for a client area of width × height, from the geometry the window was
// designed with (what each control keeps: its left, top or width). Nothing while the
// window is minimized. Sizes that would turn negative in a tiny window are 0.
std::optional<ViewerGeometry> LayOutViewer(const ViewerGeometry& designed, int width, int height,
                                           ViewerWindowState state);

}  // namespace krv
