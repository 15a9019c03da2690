/*
 * Runs one ScanCycle against an in-memory view that keeps only cell texts and a status line, drops
 * colours, countdown and notifications, and returns the status text the cycle left.
 */
#include "support/scan_once.h"

#include <array>

#include "monitor/scan_cycle.h"

namespace krv::gui::test {
namespace {

class RowsView : public ScanView {
 public:
  explicit RowsView(const std::vector<std::string>& address_cells) {
    for (const std::string& cell : address_cells) {
      // Each row has eight cells; only the address column is filled, and the other cells start
      // empty for the cycle to write.
      std::array<std::string, 8> row;
      row[kAddressColumn] = cell;
      rows_.push_back(row);
    }
  }
  int GetRowCount() override { return static_cast<int>(rows_.size()); }
  std::string GetCellText(int row, int column) override {
    // at() throws on a row or column outside the given rows or the eight cells, instead of reading
    // past them.
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
  }
  void SetCellText(int row, int column, std::string_view text) override {
    rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
  }
  void AppendCellColour(const CellColour&) override {}
  void ClearCellColours() override {}
  std::string GetStatusText() override { return status_; }
  void SetStatusText(std::string_view text) override { status_ = text; }
  void SetRemainingTime(int) override {}
  void StartCountdown() override {}
  void StopCountdown() override {}
  void ShowNotifications(const std::vector<std::string>&) override {}

 private:
  std::vector<std::array<std::string, 8>> rows_;
  std::string status_;
};

}  // namespace

std::string ScanOnce(const std::vector<std::string>& address_cells) {
  RowsView view(address_cells);
  ScanCycle(view).RunCycle();
  return view.GetStatusText();
}

}  // namespace krv::gui::test
