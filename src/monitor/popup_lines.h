// The lines of the notification pop-up: numbered, cut to what one line can show, the
// full notification in the line's tooltip.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text.h"

namespace krv {

// A numbered line longer than this is cut.
inline constexpr std::size_t kPopupLineMaxBytes = 64;

struct PopupLine {
  std::string text;     // "1、…", cut when longer than kPopupLineMaxBytes
  std::string tooltip;  // the notification as composed, without the number
};

// Keeps a line of at most kPopupLineMaxBytes; a longer one becomes its first 63 bytes
// and "..". The cut never splits a double-byte character: one that would straddle
// byte 63 is left out whole.
std::string CutPopupLine(std::string_view line);

// One line per notification, numbered from 1, at most kMaxPopupNotices of them.
std::vector<PopupLine> MakePopupLines(const TextList& notices);

}  // namespace krv
