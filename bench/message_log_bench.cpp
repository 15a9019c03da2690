// 100,000 notification lines into one server's message log, as the scan worker writes
// them; the whole batch must stay under 2 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/paths.h"
#include "storage/local_logs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 100000;

void BM_WriteMessageLog100k(benchmark::State& state) {
  // The process id in the folder name keeps parallel runs from writing into one another's logs.
  const fs::path app_dir =
      fs::temp_directory_path() / ("krv_message_log_bench_" + std::to_string(::getpid()));
  krv::SetAppDir(app_dir.string());
  const std::string content =
      "2026-03-07 09:05:00 10.0.0.5 administrator 授权IP：203.0.113.7 有效期12小时";
  for (auto _ : state) {
    // Clearing the folder is left out of the timing, so each pass writes into an empty log and
    // only the writes count.
    state.PauseTiming();
    fs::remove_all(app_dir);
    fs::create_directories(app_dir);
    state.ResumeTiming();
    for (int i = 0; i < kLines; ++i) {
      if (!krv::WriteMessageLog("10.0.0.5", content)) {
        // The first failed write ends the pass and marks the whole run as an error.
        state.SkipWithError("line not written");
        break;
      }
    }
  }
  // Items are iterations times 100,000, so the rate reads as lines per second.
  state.SetItemsProcessed(state.iterations() * kLines);
  fs::remove_all(app_dir);
  krv::SetAppDir("");
}
BENCHMARK(BM_WriteMessageLog100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
