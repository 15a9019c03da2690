// The administration windows, offscreen: a header click that sorts 10,000 rows of the
// sortable list (the window may take at most 30 ms), and how long the window thread is
// kept from its event loop (a 10 ms heartbeat's longest gap; at most 50 ms) while the
// management window waits for a server that never answers and while it locates 2,000
// authorised addresses.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "admin/admin_services.h"
#include "admin/server_binding.h"
#include "foundation/datetime.h"
#include "foundation/paths.h"
#include "gui/admin/dialog_add_server.h"
#include "gui/admin/dialog_addip.h"
#include "gui/admin/dialog_iplist.h"
#include "gui/admin/sort_list_ctrl.h"
#include "gui/common/heartbeat_probe.h"
#include "gui/common/qt_prompter.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/peer_state.h"
#include "storage/configuration.h"

namespace krv::gui {
namespace {

constexpr int kRows = 10000;
constexpr int kLocatedAddresses = 2000;
constexpr const char* kServer = "127.0.0.1";

std::string Address(int n) {
  return "10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
         std::to_string(n % 256);
}

// The authorised-IP list of a large server: number, address with place, validity, "-".
std::vector<SortListModel::Row> MakeIpRows() {
  std::vector<SortListModel::Row> rows;
  rows.reserve(kRows);
  unsigned seed = 7;
  for (int row = 0; row < kRows; ++row) {
    seed = seed * 1103515245 + 12345;
    const int n = static_cast<int>(seed >> 8);
    rows.push_back({std::to_string(row + 1), Address(n) + "（广东省深圳市）",
                    n % 7 == 0 ? "永久" : "剩余：" + std::to_string(n % 720) + "分钟", "-"});
  }
  return rows;
}

void BM_SortListHeaderClick(benchmark::State& state) {
  CSortListCtrl list;
  list.SetColumns({{"ID", 50}, {"IP地址", 200}, {"有效时间剩余", 300}, {"其他", 0}});
  list.SetRows(MakeIpRows());
  list.resize(600, 400);
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    list.SortByColumn(column);  // every click reverses the direction
    benchmark::DoNotOptimize(list.RowAtPosition(0));
  }
}
BENCHMARK(BM_SortListHeaderClick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A peer with the client's binding, in a scratch app folder.
struct BoundPeer {
  BoundPeer() {
    SetAppDir(folder);
    peer::PeerOptions options;
    options.address = kServer;
    server = std::make_unique<peer::PeerServer>(options);
    std::string error;
    server->Start(&error);
    server->AddUser("admin", "Pa55");
    WriteDefaultConfiguration();
    services.limits.total_ms = 3000;  // a silent server costs 3 s here, 60 s in use
    struct Quiet : Prompter {
      void ShowMessage(std::string_view, PromptIcon, std::string_view) override {}
      bool AskYesNo(std::string_view, std::string_view) override { return false; }
    } quiet;
    BindingForm form;
    form.address = kServer;
    form.port = std::to_string(server->port());
    form.user = "admin";
    form.password = "Pa55";
    BindServer(form, "", quiet, services);
  }
  ~BoundPeer() { server->Stop(); }

  std::string folder = [] {
    char name[] = "/tmp/krv-admin-bench-XXXXXX";
    return std::string(::mkdtemp(name)) + "/";
  }();
  std::unique_ptr<peer::PeerServer> server;
  AdminServices services;
};

template <typename Done>
void RunUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Shows the window and lets its first paint (fonts loaded, layout done) pass, which is
// not part of any operation.
void ShowSettled(QWidget& window) {
  window.show();
  QElapsedTimer settling;
  settling.start();
  RunUntil([&] { return settling.elapsed() > 300; });
}

// An operation against a server that reads the request and never answers: "清理所有IP"
// in the management window (state.range(0) == 0), the binding window's OK (1), the
// add-IP window's OK (2).
void BM_StallWhileServerIsSilent(benchmark::State& state) {
  BoundPeer peer;
  QtPrompter prompter;
  for (auto _ : state) {
    HeartbeatProbe probe(10);
    std::function<bool()> busy;
    std::unique_ptr<QDialog> window;
    switch (state.range(0)) {
      case 0: {
        auto dialog = std::make_unique<CDialogIplist>(kServer, peer.services, prompter);
        ShowSettled(*dialog);
        RunUntil([&] { return !dialog->busy(); });
        peer.server->SetFault({peer::FaultMode::Silent});
        QtPrompter::SetNextAnswer(true);  // the question
        QtPrompter::SetNextAnswer(true);  // the failure message
        probe.Start();
        dialog->ClearIps();
        busy = [raw = dialog.get()] { return raw->busy(); };
        window = std::move(dialog);
        break;
      }
      case 1: {
        peer.server->SetFault({peer::FaultMode::Silent});
        auto dialog = std::make_unique<CDialogAddServer>(kServer, peer.services, prompter);
        ShowSettled(*dialog);
        QtPrompter::SetNextAnswer(false);  // "save anyway?" after the failed bind
        probe.Start();
        dialog->Save();
        busy = [raw = dialog.get()] { return raw->busy(); };
        window = std::move(dialog);
        break;
      }
      default: {
        peer.server->SetFault({peer::FaultMode::Silent});
        auto dialog =
            std::make_unique<CDialogAddip>(kServer, "198.51.100.4", peer.services, prompter);
        ShowSettled(*dialog);
        QtPrompter::SetNextAnswer(true);  // the question
        QtPrompter::SetNextAnswer(true);  // the failure message
        probe.Start();
        dialog->Add();
        busy = [raw = dialog.get()] { return raw->busy(); };
        window = std::move(dialog);
        break;
      }
    }
    RunUntil([&] { return !busy(); });
    state.counters["longest_gap_ms"] = static_cast<double>(probe.LongestGapMs());
    state.counters["beats"] = static_cast<double>(probe.Ticks());
    peer.server->SetFault({});
    QtPrompter::ResetPromptHook();
  }
}
BENCHMARK(BM_StallWhileServerIsSilent)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The list of 2,000 authorised addresses shown, then located one by one: a lookup that
// answers after a millisecond (state.range(0) == 1) or at once (0, the answers arrive in
// large batches).
void BM_StallWhileLocating(benchmark::State& state) {
  BoundPeer peer;
  peer.server->UpdateState([](peer::PeerState& server_state) {
    for (int n = 0; n < kLocatedAddresses; ++n) {
      server_state.ips.push_back({Address(n * 7919), peer::ForeverStamp()});
    }
  });
  const bool slow = state.range(0) == 1;
  peer.services.locate = [slow](const std::string& ip) {
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return "广东省深圳市" + ip.substr(ip.size() - 1);
  };
  QtPrompter prompter;
  for (auto _ : state) {
    HeartbeatProbe probe(10);
    probe.Start();
    CDialogIplist dialog(kServer, peer.services, prompter);
    dialog.show();
    RunUntil([&] { return !dialog.busy() && !dialog.locating(); });
    state.counters["longest_gap_ms"] = static_cast<double>(probe.LongestGapMs());
    state.counters["rows"] = dialog.ip_list()->rows().RowCount();
  }
}
BENCHMARK(BM_StallWhileLocating)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace krv::gui

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
