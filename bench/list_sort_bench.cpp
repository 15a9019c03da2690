// Sorting 10,000 rows by one column, as a header click does it in both sortable lists:
// the whole sort, keys made once per cell, must stay far below the 30 ms a click may
// take in the window.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "controls/sort_color_list_rules.h"
#include "controls/sort_list_rules.h"

namespace {

// Ten thousand rows per column, the row count given to every sort call below.
constexpr int kRows = 10000;

enum Column { kNumber, kAddress, kText, kDayMonthYear };

std::vector<std::string> MakeColumn(Column column) {
  // A fixed seed of 7 gives every run and both sorters the same cells, so their timings compare.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> number(0, 99999);
  std::vector<std::string> cells;
  cells.reserve(kRows);
  for (int row = 0; row < kRows; ++row) {
    const int n = number(random);
    switch (column) {
      case kNumber:
        // Shifting by 50000 spreads the numbers over -50000 to 49999, so signed values are mixed
        // in the column.
        cells.push_back(std::to_string(n - 50000));
        break;
      case kAddress:
        cells.push_back("10." + std::to_string(n % 256) + "." + std::to_string(n / 256 % 256) +
                        "." + std::to_string(row % 256));
        break;
      case kText:
        // The parity of n picks one of two prefixes that differ in letter case and are followed by
        // non-ASCII bytes; n is then appended, so most cells differ only after the prefix.
        cells.push_back((n % 2 ? "Admin\xD6\xD0\xCE\xC4" : "admin\xB9\xDC\xC0\xED") +
                        std::to_string(n));
        break;
      case kDayMonthYear: {
        // Days run 11 to 38, months 10 to 18 and years 2000 to 2029, e.g. n = 100 gives
        // "27/11/2010".
        const std::string day = std::to_string(n % 28 + 11);
        const std::string month = std::to_string(n % 9 + 10);
        cells.push_back(day + "/" + month.substr(0, 2) + "/" + std::to_string(2000 + n % 30));
        break;
      }
    }
  }
  return cells;
}

// The sorter is a template argument, so one body times both list rules with the same cells and the
// same closure.
template <std::vector<int> (*Sort)(int, const krv::CellTextFunction&, bool)>
void BM_Sort(benchmark::State& state) {
  const std::vector<std::string> cells = MakeColumn(static_cast<Column>(state.range(0)));
  // The closure returns views into cells, which outlives every sort in the loop.
  const krv::CellTextFunction cell = [&cells](int row) -> std::string_view {
    return cells[static_cast<std::size_t>(row)];
  };
  bool ascending = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sort(kRows, cell, ascending));
    // The direction flips on each pass, so the reported time covers ascending and descending sorts
    // alike.
    ascending = !ascending;
  }
}

void BM_SortList(benchmark::State& state) {
  BM_Sort<krv::SortListRows>(state);
}
void BM_SortColorList(benchmark::State& state) {
  BM_Sort<krv::SortColorListRows>(state);
}

BENCHMARK(BM_SortList)->DenseRange(kNumber, kText)->Unit(benchmark::kMillisecond);
// Both lists get the number, address and text columns; only the colour list also gets the
// day/month/year column.
BENCHMARK(BM_SortColorList)->DenseRange(kNumber, kDayMonthYear)->Unit(benchmark::kMillisecond);

}  // namespace
