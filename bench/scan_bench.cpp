// One scan cycle over 200 bound servers, each a server peer of its own on a loopback
// address (127.0.0.2 upward), each with one new notification per cycle: every server
// is asked in turn, its row, contact time and note are written and the notification
// is logged. Target: under one second per cycle.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/peer_state.h"
#include "monitor/own_address.h"
#include "monitor/scan_cycle.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

constexpr int kServers = 200;
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Pa55";
constexpr const char* kKey = "BenchConnKey1234";

// Rows in memory; colours and timers are not kept.
class ListView : public ScanView {
 public:
  // Only the address cell is filled; the cycle writes the other five cells itself.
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
  std::string GetStatusText() override { return status_; }
  void SetStatusText(std::string_view text) override { status_ = text; }
  void SetRemainingTime(int) override {}
  void StartCountdown() override {}
  void StopCountdown() override {}
  // The count adds up over every cycle and is never reset, so the counter at the end is a total
  // for the whole run.
  void ShowNotifications(const std::vector<std::string>& texts) override { shown_ += texts.size(); }

  const std::string& status() const { return status_; }
  std::size_t shown() const { return shown_; }

 private:
  std::vector<std::array<std::string, 6>> rows_;
  std::string status_;
  std::size_t shown_ = 0;
};

// Peers, their rows and the configuration are built together, so row n, server n and the nth
// record always name the same address; on a failed start error_ is set and the peers already
// started are stopped by the destructor.
class ServerFarm {
 public:
  ServerFarm() {
    // mkdtemp overwrites the trailing XXXXXX in place, so pattern becomes the created folder's
    // path.
    std::string pattern = (std::filesystem::temp_directory_path() / "krv-scan-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      error_ = "no temporary folder";
      return;
    }
    folder_ = pattern;
    SetAppDir(folder_);
    const std::string hash = peer::HashPassword(kPassword, 1);
    std::string records;
    for (int n = 2; n < 2 + kServers; ++n) {
      const std::string address = "127.0.0.";
      peer::PeerOptions options;
      options.address = address + std::to_string(n);
      auto server = std::make_unique<peer::PeerServer>(options);
      std::string error;
      if (!server->Start(&error)) {
        error_ = options.address + ": " + error;
        return;
      }
      server->UpdateState([&](peer::PeerState& state) {
        state.users.push_back({kUser, hash, kKey, {}, {}});
        state.ips.push_back({"127.0.0.1", peer::ForeverStamp()});
        state.server_note = "机房" + std::to_string(n);
      });
      records += "|||" + MakeNewServerRecord(options.address, server->port(), kUser, kPassword) +
                 "<connkey>" + kKey + "</connkey>";
      view_.AddRow(" " + options.address);
      servers_.push_back(std::move(server));
    }
    // The whole configuration text is replaced, so the server list holds exactly these 200
    // records.
    SetConfigurationText("<requestrate>1</requestrate><serverlist>" + records + "</serverlist>");
  }
  // The peers are stopped before the folder is removed; the error_code overload keeps a failed
  // removal from throwing in the destructor.
  ~ServerFarm() {
    for (auto& server : servers_) {
      server->Stop();
    }
    SetAppDir("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // One notice per server per pass, so every cycle has exactly 200 new notifications to pull and
  // log.
  void QueueOneNoticeEach() {
    for (auto& server : servers_) {
      server->QueueNotice("2024-05-01 09:58:40 svc admin [自动授权12小时,IP:198.51.100.7]");
    }
  }

  const std::string& error() const { return error_; }
  ListView& view() { return view_; }

 private:
  std::string folder_;
  std::string error_;
  std::vector<std::unique_ptr<peer::PeerServer>> servers_;
  ListView view_;
};

// A function-local static: the farm is built on the first call only and both benchmarks share it,
// so the 200 peers start once per run.
ServerFarm& Farm() {
  static ServerFarm farm;
  return farm;
}

void BM_ScanCycle200Servers(benchmark::State& state) {
  ServerFarm& farm = Farm();
  if (!farm.error().empty()) {
    state.SkipWithError(farm.error().c_str());
    return;
  }
  SetOwnPublicAddress("");
  ScanCycle cycle(farm.view());
  for (auto _ : state) {
    state.PauseTiming();
    farm.QueueOneNoticeEach();
    state.ResumeTiming();
    const CycleResult result = cycle.RunCycle();
    // Row 199 is the last in the list, so its status cell reading the expected text shows the
    // cycle reached the end; any other outcome ends the run with the view's status text.
    if (result.outcome != CycleOutcome::kScanned ||
        farm.view().GetCellText(kServers - 1, kStatusColumn) != " 正常") {
      state.SkipWithError(("cycle failed: " + farm.view().status()).c_str());
      return;
    }
  }
  state.counters["servers"] = kServers;
  state.counters["notices_shown"] = static_cast<double>(farm.view().shown());
}
// Cycles repeat for at least five seconds of measured time before the mean is reported.
BENCHMARK(BM_ScanCycle200Servers)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The exchanges of a cycle alone, for the share the rows, the settings file and the
// logs add on top.
void BM_PullNotices200ServersOnly(benchmark::State& state) {
  ServerFarm& farm = Farm();
  if (!farm.error().empty()) {
    state.SkipWithError(farm.error().c_str());
    return;
  }
  // Exchanges only: no rows, contact times or logs are written here, so the gap to the full cycle
  // is what those add.
  CServerCmd commands;
  for (auto _ : state) {
    state.PauseTiming();
    farm.QueueOneNoticeEach();
    state.ResumeTiming();
    for (int row = 0; row < kServers; ++row) {
      // Addresses are read back from the rows in row order, as the full cycle would ask them.
      const std::string address = ReadServerAddress(farm.view().GetCellText(row, kAddressColumn));
      // Any reply that does not begin with "<ok>" ends the run and names the address.
      if (!commands.PullNotices(address).starts_with("<ok>")) {
        state.SkipWithError(("exchange failed with " + address).c_str());
        return;
      }
    }
  }
}
BENCHMARK(BM_PullNotices200ServersOnly)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
}  // namespace krv
