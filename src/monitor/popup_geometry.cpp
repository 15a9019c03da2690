/*
 * Computes the pop-up's frame at each slide step and the rectangles of its text lines.
 */
#include "monitor/popup_geometry.h"

namespace krv {
namespace {

constexpr int kLineLeft = 20;
constexpr int kFirstLineTop = 44;
constexpr int kLinePitch = 23;
constexpr int kLineHeight = 14;
constexpr int kLineWidthLess = 10;

}  // namespace

ScreenRect PopupSlideFrame(const ScreenRect& work_area, int width, int step_height, int step) {
  ScreenRect frame;
  frame.width = width;
  frame.height = step_height * step;
  frame.left = work_area.left + work_area.width - kPopupRightMargin - width;
  frame.top = work_area.top + work_area.height - frame.height;
  return frame;
}

ScreenRect PopupLineRect(int index, int client_width) {
  return {kLineLeft, kFirstLineTop + kLinePitch * index, client_width - kLineWidthLess,
          kLineHeight};
}

}  // namespace krv
