// Where the notification pop-up stands while it slides up from the bottom-right corner
// of the work area, and where its lines go.
#pragma once

namespace krv {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

inline constexpr int kPopupSlideSteps = 10;
inline constexpr int kPopupSlideStepMs = 20;
// The pop-up hides this long after its last change.
inline constexpr int kPopupCloseMs = 20000;
inline constexpr int kPopupRightMargin = 5;

// One step of the slide: a tenth of the pop-up's full height.
inline int PopupStepHeight(int full_height) {
  return full_height / kPopupSlideSteps;
}

// The frame after step (1..kPopupSlideSteps): step × step_height high, its bottom on the
// bottom of the work area, its right edge kPopupRightMargin pixels inside the work
// area's right edge. Measured from the work area's own origin, so a task bar at the
// left or the top (or a second screen) leaves it in the corner.
ScreenRect PopupSlideFrame(const ScreenRect& work_area, int width, int step_height, int step);

// Line k (from 0) inside a pop-up of the given width.
ScreenRect PopupLineRect(int index, int client_width);

}  // namespace krv
