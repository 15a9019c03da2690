// Which column a sortable list is sorted by and in which direction, as a header click
// changes it: the first click on a column sorts ascending, each further click on it
// reverses the order, a click on another column sorts that one ascending. The header
// shows the direction as an arrow on that one column.
#pragma once

#include <optional>

namespace krv {

enum class SortArrow { kNone, kUp, kDown };  // up: ascending

class SortOrderState {
 public:
  // The direction the click on column sorts in (true: ascending), or nothing while
  // sorting is switched off, in which case the state stays as it was.
  std::optional<bool> Click(int column);

  int column() const { return column_; }  // -1 until the first sort
  bool ascending() const { return ascending_; }
  SortArrow ArrowOf(int column) const;

  bool allowed() const { return allowed_; }
  void SetAllowed(bool allowed) { allowed_ = allowed; }

 private:
  int column_ = -1;
  bool ascending_ = true;
  bool allowed_ = true;
};

}  // namespace krv
