// What the two sortable lists share: cells read without the white space around them,
// and a stable sort of row indices over keys made once per cell.
#pragma once

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

namespace krv {

inline std::string_view TrimWhiteSpace(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// compare(a, b) is below, equal to or above 0; descending swaps its operands.
template <typename Key, typename Compare>
std::vector<int> SortRowsByKeys(const std::vector<Key>& keys, Compare compare, bool ascending) {
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Key& key_a = keys[static_cast<std::size_t>(a)];
    const Key& key_b = keys[static_cast<std::size_t>(b)];
    return ascending ? compare(key_a, key_b) < 0 : compare(key_b, key_a) < 0;
  });
  return order;
}

}  // namespace krv
