#include "foundation/addresses.h"

#include <cstdio>
#include <string>

namespace krv {

bool IsValidIPv4(std::string_view text) {
  // Scanning and printing again refuses every form but the canonical one.
  if (text.empty() || text.size() > 15) {
    return false;
  }
  const std::string copy(text);
  long long part[4] = {};
  if (std::sscanf(copy.c_str(), "%lld.%lld.%lld.%lld", &part[0], &part[1], &part[2], &part[3]) !=
      4) {
    return false;
  }
  for (const long long value : part) {
    if (value < 0 || value > 255) {
      return false;
    }
  }
  char canonical[16];
  std::snprintf(canonical, sizeof canonical, "%lld.%lld.%lld.%lld", part[0], part[1], part[2],
                part[3]);
  return copy == canonical;
}

}  // namespace krv
