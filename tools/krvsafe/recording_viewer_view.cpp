/*
 * Records a new state for a day row only when the index lies within the rows last set; any other
 * index is ignored.
 */
#include "krvsafe/recording_viewer_view.h"

namespace krv::cli {

void RecordingViewerView::SetDayRowState(int row, DayRowState state) {
  if (row >= 0 && static_cast<std::size_t>(row) < day_rows_.size()) {
    day_rows_[static_cast<std::size_t>(row)].state = state;
  }
}

}  // namespace krv::cli
