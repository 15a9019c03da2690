// A ScanView that keeps the rows in memory and records every call in order, for tests
// that look at the texts, the colours and their sequence. Safe to read from the test's
// thread while a worker writes.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "monitor/scan_view.h"

namespace krv::test {

// Each mutator goes through Record. Record applies the change and appends its event under one
// lock, so a reader never sees a state without the event that made it.
class RecordingView : public ScanView {
 public:
  using Row = std::array<std::string, 6>;

  // One row per address cell; the status column starts as " -", as after a fill.
  explicit RecordingView(const std::vector<std::string>& address_cells = {}) {
    for (const std::string& cell : address_cells) {
      Row row;
      row[kAddressColumn] = cell;
      row[kStatusColumn] = " -";
      rows_.push_back(row);
    }
  }

  // GetRowCount and GetCellText lock the same mutex as the writers; a row past the end reads as an
  // empty string.
  int GetRowCount() override {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
  }
  std::string GetCellText(int row, int column) override {
    const std::lock_guard lock(mutex_);
    return row < static_cast<int>(rows_.size()) ? rows_[row][column] : std::string();
  }
  // The event text is "cell <row> <column>:" followed by the text with its leading space. A row
  // past the end is still recorded but changes nothing.
  void SetCellText(int row, int column, std::string_view text) override {
    Record("cell " + std::to_string(row) + " " + std::to_string(column) + ":" + std::string(text),
           [&] {
             if (row < static_cast<int>(rows_.size())) {
               rows_[row][column] = text;
             }
           });
  }
  // The event names only row and column; colours() returns the full entries, colour included.
  void AppendCellColour(const CellColour& entry) override {
    Record("colour " + std::to_string(entry.row) + " " + std::to_string(entry.column),
           [&] { colours_.push_back(entry); });
  }
  void ClearCellColours() override {
    Record("clear colours", [&] { colours_.clear(); });
  }
  std::string GetStatusText() override {
    const std::lock_guard lock(mutex_);
    return status_;
  }
  void SetStatusText(std::string_view text) override {
    Record("status:" + std::string(text), [&] { status_ = text; });
  }
  // Each value is kept in order, so a test sees how often and with what period the countdown was
  // set.
  void SetRemainingTime(int milliseconds) override {
    Record("remaining " + std::to_string(milliseconds),
           [&] { remaining_.push_back(milliseconds); });
  }
  // The countdown calls change no state and leave only their event.
  void StartCountdown() override {
    Record("countdown start", [] {});
  }
  void StopCountdown() override {
    Record("countdown stop", [] {});
  }
  // The event holds only the number of texts; notifications() keeps each list as it was shown.
  void ShowNotifications(const std::vector<std::string>& texts) override {
    Record("notifications " + std::to_string(texts.size()),
           [&] { notifications_.push_back(texts); });
  }

  // Called (outside the lock) after every recorded call, on the calling thread.
  void SetOnEvent(std::function<void(const std::string&)> on_event) {
    const std::lock_guard lock(mutex_);
    on_event_ = std::move(on_event);
  }

  // The accessors return copies taken under the lock, so the test thread can inspect them while a
  // worker keeps writing.
  std::vector<std::string> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  Row row(int index) const {
    const std::lock_guard lock(mutex_);
    return rows_.at(index);
  }
  std::vector<CellColour> colours() const {
    const std::lock_guard lock(mutex_);
    return colours_;
  }
  std::vector<int> remaining() const {
    const std::lock_guard lock(mutex_);
    return remaining_;
  }
  std::vector<std::vector<std::string>> notifications() const {
    const std::lock_guard lock(mutex_);
    return notifications_;
  }
  // Counts exact matches only, so "status:" texts must be given in full.
  int CountEvents(const std::string& event) const {
    const std::lock_guard lock(mutex_);
    int count = 0;
    for (const std::string& recorded : events_) {
      count += recorded == event ? 1 : 0;
    }
    return count;
  }

  // Waits until event has been recorded at least count times; false on time-out.
  bool WaitForEvent(const std::string& event, int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      int seen = 0;
      for (const std::string& recorded : events_) {
        seen += recorded == event ? 1 : 0;
      }
      return seen >= count;
    });
  }

 private:
  // on_event_ is copied under the lock and called after it is released. A callback can therefore
  // call back into the view (events(), row()) without locking the non-recursive mutex twice.
  template <typename Change>
  void Record(std::string event, Change change) {
    std::function<void(const std::string&)> on_event;
    {
      const std::lock_guard lock(mutex_);
      change();
      events_.push_back(event);
      on_event = on_event_;
    }
    changed_.notify_all();
    if (on_event) {
      on_event(event);
    }
  }

  // Mutable so that the const accessors can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Row> rows_;
  std::vector<CellColour> colours_;
  std::string status_;
  std::vector<int> remaining_;
  std::vector<std::vector<std::string>> notifications_;
  // One text per call, in the order the calls took the lock.
  std::vector<std::string> events_;
  std::function<void(const std::string&)> on_event_;
};

}  // namespace krv::test
