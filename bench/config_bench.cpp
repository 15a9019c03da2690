// Load and save of a configuration with 1,000 bound servers: each must stay under 50 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "foundation/paths.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

constexpr int kRecords = 1000;

// An app folder of its own holding the saved configuration; removed afterwards.
class BenchConfiguration {
 public:
  BenchConfiguration() {
    // mkdtemp rewrites the XXXXXX in the array in place and returns null on failure. In that case
    // folder_ stays empty and saved_ stays false, so both benchmarks skip.
    char pattern[] = "/tmp/krv-config-bench-XXXXXX";
    folder_ = mkdtemp(pattern) ? pattern : "";
    // The app folder is pointed at the scratch folder so that SaveConfiguration and
    // LoadConfiguration use it; the destructor resets it to "".
    SetAppDir(folder_);
    std::string list;
    for (int i = 0; i < kRecords; ++i) {
      const std::string ip = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
      list += "|||" + MakeNewServerRecord(ip, 822, "administrator", "Pa55word-" + ip) +
              "<softver>4.0.0</softver><connkey>0123456789abcdef0123456789abcdef</connkey>";
    }
    SetConfigurationText("<requestrate>1</requestrate><autorun>1</autorun><serverlist>" + list +
                         "</serverlist>");
    // The first save happens outside the timing, so the load benchmark has a file to read.
    saved_ = !folder_.empty() && SaveConfiguration();
  }
  ~BenchConfiguration() {
    SetAppDir("");
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  bool saved() const { return saved_; }

 private:
  std::string folder_;
  bool saved_ = false;
};

void BM_SaveConfiguration(benchmark::State& state) {
  BenchConfiguration configuration;
  if (!configuration.saved()) state.SkipWithError("the configuration could not be saved");
  for (auto _ : state) {
    if (!SaveConfiguration()) state.SkipWithError("save failed");
  }
  state.counters["text_bytes"] = static_cast<double>(GetConfigurationText().size());
}
BENCHMARK(BM_SaveConfiguration)->Unit(benchmark::kMillisecond);

void BM_LoadConfiguration(benchmark::State& state) {
  BenchConfiguration configuration;
  if (!configuration.saved()) state.SkipWithError("the configuration could not be saved");
  for (auto _ : state) {
    if (!LoadConfiguration()) state.SkipWithError("load failed");
  }
  // The record count after the last load should be kRecords if every record was parsed back.
  state.counters["records"] = static_cast<double>(SplitServerList(GetServerList()).size());
}
BENCHMARK(BM_LoadConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace krv
