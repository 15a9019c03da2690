// Scan cycles with servers that never answer, side by side with what one such server
// costs alone. Each server is a server peer of its own on a loopback address.
//   Silent10Of200: 200 servers, 10 silent. Targets: the 190 answering servers'
//     notifications reach the view within 1 s of the cycle's start; the whole cycle
//     ends within one exchange's bound (ratio to one silent exchange about 1, not 10).
//   Answering1000: 1,000 answering servers. Target: a cycle in 1 s or less.
//   StopDuringCycle: the scan worker stopped while the silent exchanges are pending.
//     Target: ended within 1 s.
// The silent servers' exchanges use a reading bound of 400 ms a round (the product's
// is 5 s), so a run takes seconds, not minutes; the ratio is what counts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channel/server_commands.h"
#include "foundation/paths.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/peer_state.h"
#include "monitor/own_address.h"
#include "monitor/scan_cycle.h"
#include "monitor/scan_worker.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Pa55";
constexpr const char* kKey = "BenchConnKey1234";
constexpr const char* kNotice = "2024-05-01 09:58:40 svc admin [自动授权12小时,IP:198.51.100.7]";

ExchangeLimits BenchLimits() {
  ExchangeLimits limits;
  limits.reply_idle_ms = 400;
  return limits;
}

double MillisecondsSince(Steady::time_point start, Steady::time_point end = Steady::now()) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Rows in memory; counts the notifications as they are logged, from any thread.
class CountingView : public ScanView {
 public:
  void AddRow(const std::string& address_cell) {
    rows_.push_back({});
    rows_.back()[kAddressColumn] = address_cell;
  }
  int GetRowCount() override { return static_cast<int>(rows_.size()); }
  std::string GetCellText(int row, int column) override { return rows_[row][column]; }
  void SetCellText(int row, int column, std::string_view text) override {
    rows_[row][column] = text;
  }
  void AppendCellColour(const CellColour&) override {}
  void ClearCellColours() override {}
  std::string GetStatusText() override { return {}; }
  void SetStatusText(std::string_view) override {}
  void SetRemainingTime(int) override {}
  void StartCountdown() override {}
  void StopCountdown() override {}
  void ShowNotifications(const std::vector<std::string>&) override {
    if (!first_popup_) first_popup_ = Steady::now();
  }
  void LogNotification(std::string_view) override {
    if (++logged_ == target_) {
      const std::lock_guard lock(mutex_);
      target_reached_ = Steady::now();
    }
  }

  void Reset(int target) {
    logged_ = 0;
    target_ = target;
    target_reached_.reset();
    first_popup_.reset();
  }
  int logged() const { return logged_; }
  std::optional<Steady::time_point> target_reached() {
    const std::lock_guard lock(mutex_);
    return target_reached_;
  }
  std::optional<Steady::time_point> first_popup() const { return first_popup_; }

 private:
  std::vector<std::array<std::string, 6>> rows_;
  std::atomic<int> logged_{0};
  int target_ = 0;
  std::mutex mutex_;
  std::optional<Steady::time_point> target_reached_;
  std::optional<Steady::time_point> first_popup_;
};

class ServerFarm {
 public:
  // servers peers; every silent_every-th one (0: none) never answers.
  ServerFarm(int servers, int silent_every) {
    std::string pattern = (std::filesystem::temp_directory_path() / "krv-scan-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      error_ = "no temporary folder";
      return;
    }
    folder_ = pattern;
    SetAppDir(folder_);
    const std::string hash = peer::HashPassword(kPassword, 1);
    std::string records;
    for (int n = 0; n < servers; ++n) {
      peer::PeerOptions options;
      options.address = "127.1." + std::to_string(n / 200) + "." + std::to_string(n % 200 + 2);
      auto server = std::make_unique<peer::PeerServer>(options);
      std::string error;
      if (!server->Start(&error)) {
        error_ = options.address + ": " + error;
        return;
      }
      server->UpdateState([&](peer::PeerState& state) {
        state.users.push_back({kUser, hash, kKey, {}, {}});
        state.ips.push_back({"127.0.0.1", peer::ForeverStamp()});
      });
      if (silent_every > 0 && n % silent_every == 0) {
        server->SetFault({peer::FaultMode::Silent});
        silent_.push_back(options.address);
      } else {
        ++answering_;
      }
      records += "|||" + MakeNewServerRecord(options.address, server->port(), kUser, kPassword) +
                 "<connkey>" + kKey + "</connkey>";
      view_.AddRow(" " + options.address);
      servers_.push_back(std::move(server));
    }
    SetConfigurationText("<requestrate>1</requestrate><serverlist>" + records + "</serverlist>");
  }
  ~ServerFarm() {
    for (auto& server : servers_) {
      server->Stop();
    }
    SetAppDir("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void QueueOneNoticeEach() {
    for (auto& server : servers_) {
      server->QueueNotice(kNotice);
    }
    view_.Reset(answering_);
  }

  const std::string& error() const { return error_; }
  CountingView& view() { return view_; }
  int answering() const { return answering_; }
  const std::vector<std::string>& silent() const { return silent_; }

 private:
  std::string folder_;
  std::string error_;
  std::vector<std::unique_ptr<peer::PeerServer>> servers_;
  std::vector<std::string> silent_;
  int answering_ = 0;
  CountingView view_;
};

void BM_Silent10Of200(benchmark::State& state) {
  ServerFarm farm(200, 20);
  if (!farm.error().empty()) {
    state.SkipWithError(farm.error().c_str());
    return;
  }
  // One silent server alone: the bound a whole cycle is measured against.
  auto start = Steady::now();
  CServerCmd(BenchLimits()).PullNotices(farm.silent().front());
  const double one_silent_ms = MillisecondsSince(start);

  double answered_ms = 0;
  double popup_ms = 0;
  double cycle_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetOwnPublicAddress("");
    farm.QueueOneNoticeEach();
    state.ResumeTiming();
    start = Steady::now();
    ScanCycle(farm.view(), BenchLimits()).RunCycle();
    cycle_ms = MillisecondsSince(start);
    const auto answered = farm.view().target_reached();
    const auto popup = farm.view().first_popup();
    if (!answered || !popup) {
      state.SkipWithError("the answering servers' notifications did not all arrive");
      return;
    }
    answered_ms = MillisecondsSince(start, *answered);
    popup_ms = MillisecondsSince(start, *popup);
  }
  state.counters["answered_190_ms"] = answered_ms;
  state.counters["first_popup_ms"] = popup_ms;
  state.counters["cycle_ms"] = cycle_ms;
  state.counters["one_silent_exchange_ms"] = one_silent_ms;
  state.counters["cycle_per_silent_exchange"] = cycle_ms / one_silent_ms;
}
BENCHMARK(BM_Silent10Of200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Answering1000(benchmark::State& state) {
  ServerFarm farm(1000, 0);
  if (!farm.error().empty()) {
    state.SkipWithError(farm.error().c_str());
    return;
  }
  SetOwnPublicAddress("");
  for (auto _ : state) {
    state.PauseTiming();
    farm.QueueOneNoticeEach();
    state.ResumeTiming();
    ScanCycle(farm.view(), BenchLimits()).RunCycle();
    if (farm.view().logged() != 1000) {
      state.SkipWithError("not every server answered");
      return;
    }
  }
  state.counters["servers"] = 1000;
}
BENCHMARK(BM_Answering1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_StopDuringCycle(benchmark::State& state) {
  ServerFarm farm(200, 20);
  if (!farm.error().empty()) {
    state.SkipWithError(farm.error().c_str());
    return;
  }
  ExchangeLimits limits;  // the product's bounds: the silent exchanges would last 30 s
  double stop_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetOwnPublicAddress("");
    farm.QueueOneNoticeEach();
    ScanWorkerOptions options;
    options.limits = limits;
    auto worker = std::make_unique<ScanWorker>(farm.view(), options);
    worker->Start();
    // Every answering server is done; only the silent exchanges are pending.
    for (int look = 0; look < 20000 && !farm.view().target_reached(); ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.ResumeTiming();
    const auto start = Steady::now();
    worker->Stop();
    stop_ms = MillisecondsSince(start);
    state.PauseTiming();
    worker.reset();
    state.ResumeTiming();
  }
  state.counters["stop_ms"] = stop_ms;
}
BENCHMARK(BM_StopDuringCycle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace krv
