/*
 * Turns the rules' GBK view calls into Qt calls on a ViewerWindow. Each method converts its
 * arguments to QString or QList on the calling thread, wraps the matching window method in a
 * lambda, and Post queues that lambda to the window's thread. A mutex guards the window pointer,
 * which Detach clears, so a call made after Detach is never queued. ProcessPendingEvents does
 * nothing because the rules' worker is separate from the window's event loop.
 */
#include "gui/viewers/queued_viewer_view.h"

#include <QColor>
#include <QMetaObject>
#include <QStringList>

#include "gui/common/gbk_text.h"
#include "gui/viewers/viewer_window.h"
#include "viewers/viewer_paging.h"

namespace krv::gui {

QueuedViewerView::QueuedViewerView(ViewerWindow* window) : window_(window) {}

void QueuedViewerView::Detach() {
  const std::lock_guard lock(mutex_);
  // After this returns, Post finds null and drops each later call, and the lock ensures no Post is
  // left between its check and its invokeMethod.
  window_ = nullptr;
}

// The call is posted while the lock is held, and the window detaches under the same
// lock before it is destroyed: a posted call is either delivered or discarded with it.
template <typename Call>
void QueuedViewerView::Post(Call call) {
  const std::lock_guard lock(mutex_);
  if (window_ != nullptr) {
    // Copied under the lock, so the lambda keeps the pointer it was queued with;
    // Qt::QueuedConnection runs the call in the window's event loop, not on the posting thread.
    ViewerWindow* const window = window_;
    QMetaObject::invokeMethod(
        window, [window, call = std::move(call)] { call(*window); }, Qt::QueuedConnection);
  }
}

void QueuedViewerView::ReportDownload(std::uint64_t done, std::uint64_t total) {
  Post([done, total](ViewerWindow& window) { window.showDownloadProgress(done, total); });
}

void QueuedViewerView::SetStatusText(std::string_view text) {
  // The text is converted here, on the worker, and only the owned QString is captured, because the
  // string_view need not outlive this call.
  Post([text = FromGbk(text)](ViewerWindow& window) { window.setStatusText(text); });
}

void QueuedViewerView::SetProgressText(std::string_view text) {
  // The title is built from the progress text by MakeViewerTitle before conversion, so this call
  // sets the window title, not the status line.
  Post([title = FromGbk(MakeViewerTitle(text))](ViewerWindow& window) {
    window.setTitleText(title);
  });
}

void QueuedViewerView::SetDayCountText(std::string_view text) {
  Post([text = FromGbk(text)](ViewerWindow& window) { window.setDayCountText(text); });
}

void QueuedViewerView::SetEntryCountText(std::string_view text) {
  Post([text = FromGbk(text)](ViewerWindow& window) { window.setEntryCountText(text); });
}

void QueuedViewerView::SetDayRows(const std::vector<DayRow>& rows) {
  // Each day row becomes three cells (number, day, file name) plus its state, and the list is
  // moved into the posted call so the window replaces all rows in one step.
  QList<ViewerDayRow> converted;
  converted.reserve(static_cast<qsizetype>(rows.size()));
  for (const DayRow& row : rows) {
    converted.append(
        {QStringList{FromGbk(row.number), FromGbk(row.day), FromGbk(row.file_name)}, row.state});
  }
  Post([converted = std::move(converted)](ViewerWindow& window) { window.setDayRows(converted); });
}

void QueuedViewerView::SetDayRowState(int row, DayRowState state) {
  Post([row, state](ViewerWindow& window) { window.setDayRowState(row, state); });
}

void QueuedViewerView::SelectDayRow(int row) {
  Post([row](ViewerWindow& window) { window.selectDayRow(row); });
}

void QueuedViewerView::SetEntryRows(const std::vector<EntryRow>& rows) {
  QList<QStringList> converted;
  converted.reserve(static_cast<qsizetype>(rows.size()));
  // Cells are converted in order; the window fills missing columns with empty text and ignores
  // cells beyond its column count.
  for (const EntryRow& row : rows) {
    QStringList cells;
    for (const std::string& cell : row) {
      cells.append(FromGbk(cell));
    }
    converted.append(std::move(cells));
  }
  Post(
      [converted = std::move(converted)](ViewerWindow& window) { window.setEntryRows(converted); });
}

void QueuedViewerView::SetPagingEnabled(bool enabled) {
  Post([enabled](ViewerWindow& window) { window.setPagingEnabled(enabled); });
}

}  // namespace krv::gui
