#include "controls/sort_order.h"

namespace krv {

std::optional<bool> SortOrderState::Click(int column) {
  if (!allowed_) return std::nullopt;
  // Ascending on a new column, otherwise the reverse: clicks on 2, 2, 2, 3 give true, false, true,
  // true.
  ascending_ = column != column_ || !ascending_;
  column_ = column;
  return ascending_;
}

SortArrow SortOrderState::ArrowOf(int column) const {
  if (column != column_ || column_ < 0) return SortArrow::kNone;
  return ascending_ ? SortArrow::kUp : SortArrow::kDown;
}

}  // namespace krv
