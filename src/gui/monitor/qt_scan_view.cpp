/*
 * Implements the scan worker's view of the window. Each setter first updates a copy under mutex_
 * (rows_, status_text_), so the worker's later reads see the new value at once. It then passes the
 * same change to the window thread through OnWindowThread, where it reaches the model, the status
 * label or the countdown timer. Reads never touch the model or the widgets, only those copies. The
 * countdown timer lives on the window thread, and each tick shows remaining_ms_, which the worker
 * sets without the lock.
 */
#include "gui/monitor/qt_scan_view.h"

#include <QThread>

#include "gui/common/gbk_text.h"
#include "monitor/scan_period.h"

namespace krv::gui {
namespace {

constexpr int kCountdownIntervalMs = 1000;

}  // namespace

QtScanView::QtScanView(ServerListModel& model, QLabel& status_line, QObject* parent)
    : QObject(parent),
      model_(model),
      status_line_(&status_line),
      status_text_(ToGbk(status_line.text())) {
  // The timer fires once a second, and each tick hands the latest remaining_ms_ to ShowCountdown
  // rather than counting down on its own.
  countdown_.setInterval(kCountdownIntervalMs);
  connect(&countdown_, &QTimer::timeout, this, &QtScanView::ShowCountdownTick);
}

void QtScanView::SetRows(std::vector<ServerListRow> rows) {
  {
    const std::lock_guard lock(mutex_);
    // This is a copy, not a move: the copy serves the worker's reads while the original moves into
    // the model below.
    rows_ = rows;
  }
  model_.SetRows(std::move(rows));
}

int QtScanView::GetRowCount() {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

std::string QtScanView::GetCellText(int row, int column) {
  const std::lock_guard lock(mutex_);
  // An out-of-range cell reads as the empty string; for example, row 5 of a three-row list returns
  // {}.
  if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows_.size() ||
      static_cast<std::size_t>(column) >= kServerListHeaders.size()) {
    return {};
  }
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void QtScanView::SetCellText(int row, int column, std::string_view text) {
  {
    const std::lock_guard lock(mutex_);
    // A change outside the copy is dropped here but still queued for the model, whose own bounds
    // check drops it there as well.
    if (row >= 0 && column >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
        static_cast<std::size_t>(column) < kServerListHeaders.size()) {
      rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::string(text);
    }
  }
  OnWindowThread(
      [this, row, column, text = std::string(text)] { model_.SetCellText(row, column, text); });
}

void QtScanView::AppendCellColour(const CellColour& entry) {
  OnWindowThread([this, entry] { model_.AppendCellColour(entry); });
}

void QtScanView::ClearCellColours() {
  OnWindowThread([this] { model_.ClearCellColours(); });
}

std::string QtScanView::GetStatusText() {
  const std::lock_guard lock(mutex_);
  return status_text_;
}

void QtScanView::SetStatusText(std::string_view text) {
  {
    const std::lock_guard lock(mutex_);
    status_text_ = std::string(text);
  }
  // The text is converted from GBK on the calling thread. status_line_ is a QPointer, so a label
  // destroyed before the queued call runs is skipped.
  OnWindowThread([this, text = FromGbk(text)] {
    if (status_line_ != nullptr) {
      status_line_->setText(text);
    }
  });
}

void QtScanView::SetRemainingTime(int milliseconds) {
  // The value is atomic, so the worker may set it without the lock while the timer reads it on the
  // window thread.
  remaining_ms_ = milliseconds;
}

void QtScanView::StartCountdown() {
  OnWindowThread([this] { countdown_.start(); });
}

void QtScanView::StopCountdown() {
  OnWindowThread([this] { countdown_.stop(); });
}

void QtScanView::ShowNotifications(const std::vector<std::string>& texts) {
  OnWindowThread([this, texts] { emit notificationsArrived(texts); });
}

void QtScanView::OnWindowThread(std::function<void()> change) {
  // Called on the window thread, the change runs synchronously and takes effect before this call
  // returns.
  if (QThread::currentThread() == thread()) {
    change();
    return;
  }
  // Queued calls from one thread to one receiver arrive in the order they were made.
  QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void QtScanView::ShowCountdownTick() {
  ShowCountdown(*this, remaining_ms_);
}

}  // namespace krv::gui
