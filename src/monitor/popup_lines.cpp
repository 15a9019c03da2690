/*
 * Numbers the first notifications and cuts each line by bytes, keeping the uncut text as the
 * tooltip.
 */
#include "monitor/popup_lines.h"

#include <algorithm>

#include "monitor/scan_notices.h"

namespace krv {

std::string CutPopupLine(std::string_view line) {
  if (line.size() <= kPopupLineMaxBytes) return std::string(line);
  constexpr std::size_t kKeep = kPopupLineMaxBytes - 1;
  std::size_t end = 0;
  // Walks whole characters, with a lead byte counting two, and stops before one that would pass 63
  // bytes, so the result may keep only 62 bytes before "..".
  while (end < kKeep) {
    const std::size_t width = IsLeadByte(line[end]) ? 2 : 1;
    if (end + width > kKeep) break;
    end += width;
  }
  return std::string(line.substr(0, end)) + "..";
}

std::vector<PopupLine> MakePopupLines(const TextList& notices) {
  std::vector<PopupLine> lines;
  const std::size_t count = std::min(notices.size(), kMaxPopupNotices);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string numbered = std::to_string(k + 1) + "、" + notices[k];
    lines.push_back({CutPopupLine(numbered), notices[k]});
  }
  return lines;
}

}  // namespace krv
