// The window client's speed and memory, measured in one run and printed side by side
// with their targets:
//   first paint   process start to the first painted window, and to the painted main
//                 window with the splash's own second left out;
//   stall         the longest gap of a 10 ms heartbeat on the window thread while one
//                 scan cycle runs over 200 loopback servers, 10 of which never answer;
//   memory        resident memory of a KrvSafeUI process with 200 bound servers after
//                 its first cycle;
//   exit          SIGTERM (the path of a confirmed exit) to the process gone, while an
//                 exchange waits on a silent server.
// Without a display it runs on the offscreen platform.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "gui/common/heartbeat_probe.h"
#include "gui/monitor/client_application.h"
#include "gui/monitor/client_start.h"
#include "gui/monitor/main_window.h"
#include "gui/monitor/start_splash.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/peer_state.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"

namespace {

using namespace krv;

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Pa55";
constexpr const char* kKey = "BenchConnKey1234";
constexpr int kAnswering = 200;
constexpr int kSilent = 10;

// Milliseconds since this process started (the kernel counts in clock ticks).
double MsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t after_name = content.rfind(')');
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = after_name + 2; i <= content.size(); ++i) {
    if (i == content.size() || content[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += content[i];
    }
  }
  // Field 22 of the file is the 20th after the name and state.
  const double start_ticks = std::stod(fields.at(19));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + now.tv_nsec / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// Records the first paint of the splash and of the main window.
class PaintWatch : public QObject {
 public:
  double splash_ms = -1;
  double main_ms = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QWidget* window = static_cast<QWidget*>(watched)->window();
      if (splash_ms < 0 && qobject_cast<gui::StartSplash*>(window) != nullptr) {
        splash_ms = MsSinceProcessStart();
      }
      if (main_ms < 0 && qobject_cast<gui::MainWindow*>(window) != nullptr) {
        main_ms = MsSinceProcessStart();
      }
    }
    return false;
  }
};

// Loopback peers 127.0.0.2 upward: the answering ones first, then the silent ones. They
// run in a process of their own at a lower priority, as remote servers would: the
// figures are the client's, not those of 210 servers sharing its process.
class Farm {
 public:
  bool Start() {
    const std::string hash = peer::HashPassword(kPassword, 1);
    for (int n = 0; n < kAnswering + kSilent; ++n) {
      peer::PeerOptions options;
      options.address = "127.0.0." + std::to_string(2 + n);
      auto server = std::make_unique<peer::PeerServer>(options);
      std::string error;
      if (!server->Start(&error)) {
        std::fprintf(stderr, "%s: %s\n", options.address.c_str(), error.c_str());
        return false;
      }
      server->UpdateState([&](peer::PeerState& state) {
        state.users.push_back({kUser, hash, kKey, {}, {}});
        state.ips.push_back({"127.0.0.1", peer::ForeverStamp()});
      });
      server->QueueNotice("2024-05-01 09:58:40 svc admin [自动授权12小时,IP:198.51.100.7]");
      if (n >= kAnswering) {
        server->SetFault({peer::FaultMode::Silent});
      }
      servers_.push_back(std::move(server));
    }
    return true;
  }
  ~Farm() {
    for (auto& server : servers_) {
      server->Stop();
    }
  }
  // The configuration text listing servers [first, first + count).
  std::string ServerList(int first, int count) const {
    std::string records;
    for (int n = first; n < first + count; ++n) {
      records += "|||" +
                 MakeNewServerRecord(Address(n), servers_[static_cast<std::size_t>(n)]->port(),
                                     kUser, kPassword) +
                 "<connkey>" + kKey + "</connkey>";
    }
    return records;
  }
  static std::string Address(int n) { return "127.0.0." + std::to_string(2 + n); }

 private:
  std::vector<std::unique_ptr<peer::PeerServer>> servers_;
};

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The server lists the farm process hands over.
struct FarmLists {
  std::string stall;      // 190 answering and 10 silent servers
  std::string answering;  // 200 answering servers
  std::string silent;     // one silent server
};

// The farm process: starts the peers, writes the lists into folder, and serves until
// its standard input closes.
int RunFarmChild(const std::string& folder) {
  setpriority(PRIO_PROCESS, 0, 10);
  Farm farm;
  if (!farm.Start()) {
    return 1;
  }
  WriteTextFile(folder + "/stall.list", farm.ServerList(kSilent, kAnswering - kSilent) +
                                            farm.ServerList(kAnswering, kSilent));
  WriteTextFile(folder + "/answering.list", farm.ServerList(0, kAnswering));
  WriteTextFile(folder + "/silent.list", farm.ServerList(kAnswering, 1));
  WriteTextFile(folder + "/ready", "1");
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}

void WriteAppFolder(const QTemporaryDir& dir, const std::string& server_list) {
  SetAppDir(dir.path().toStdString());
  WriteDefaultConfiguration();
  SetServerList(server_list);
  SaveConfiguration();
}

// Runs the event loop until done() or the limit; false at the limit.
template <typename Done>
bool WaitFor(Done done, int limit_ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > limit_ms) {
      return false;
    }
    QTest::qWait(20);
  }
  return true;
}

// In a process of its own (the bench started again with --first-paint DIR), so the
// figure holds only what a real start does: the application object, the start-up and
// the first paints. Prints "<splash ms> <main window ms>".
int RunFirstPaintChild(QApplication& app, const std::string& folder) {
  PaintWatch watch;
  app.installEventFilter(&watch);
  gui::ClientStartSettings settings;
  settings.splash_ms = 0;
  settings.start_scan = false;
  settings.set_autorun = [](std::string_view) { return true; };
  gui::ClientStart start({"--app-dir", folder}, settings);
  start.Begin();
  WaitFor([&] { return watch.main_ms >= 0; }, 10000);
  app.removeEventFilter(&watch);
  std::printf("%.0f %.0f\n", watch.splash_ms, watch.main_ms);
  return 0;
}

void MeasureFirstPaint(const char* self) {
  QTemporaryDir dir;
  WriteAppFolder(dir, "");
  constexpr int kRuns = 5;
  std::vector<double> splash;
  std::vector<double> main_window;
  for (int run = 0; run < kRuns; ++run) {
    QProcess child;
    child.start(QString::fromLocal8Bit(self), {QStringLiteral("--first-paint"), dir.path()});
    child.waitForFinished(30000);
    double splash_ms = -1;
    double main_ms = -1;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &splash_ms, &main_ms) ==
        2) {
      splash.push_back(splash_ms);
      main_window.push_back(main_ms);
    }
  }
  std::sort(splash.begin(), splash.end());
  std::sort(main_window.begin(), main_window.end());
  if (splash.empty()) {
    std::printf("first paint: not measured\n");
    return;
  }
  std::printf(
      "first paint (median of %zu starts): process start to splash painted %.0f ms, "
      "to main window painted %.0f ms with the splash's second left out "
      "(target <= 300 ms)\n",
      splash.size(), splash[splash.size() / 2], main_window[main_window.size() / 2]);
}

void MeasureStall(const FarmLists& lists) {
  QTemporaryDir dir;
  WriteAppFolder(dir, lists.stall);
  gui::MainWindowOptions options;
  // A silent server costs at most this; the stall is measured, not the cycle's length.
  options.limits.reply_idle_ms = 1000;
  options.limits.total_ms = 3000;
  gui::HeartbeatProbe probe(10);
  // The same heartbeat in the same list without a scan first: what the machine alone
  // costs (other processes, the peers' threads), beside what the scan adds.
  qint64 idle_gap = 0;
  {
    gui::MainWindowOptions idle_options;
    idle_options.start_scan = false;
    gui::MainWindow idle(idle_options);
    idle.show();
    if (QTest::qWaitForWindowExposed(&idle)) {
      probe.Start();
      QTest::qWait(3000);
      idle_gap = probe.LongestGapMs();
      probe.Stop();
    }
  }
  QElapsedTimer cycle;
  cycle.start();
  gui::MainWindow window(options);
  window.show();
  // The window's very first paint (fonts found and loaded) belongs to the start.
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::printf("stall: the window never appeared\n");
    return;
  }
  probe.Start();
  bool started = false;
  const bool done = WaitFor(
      [&] {
        started = started || !window.scanView().IsCountdownRunning();
        return started && window.scanView().IsCountdownRunning();
      },
      600000);
  probe.Stop();
  std::printf(
      "stall: longest gap of the 10 ms heartbeat during one cycle over 200 servers "
      "(%d silent): %lld ms over %lld ticks, cycle %lld ms%s; the same window idle "
      "before: %lld ms (target <= 50 ms)\n",
      kSilent, static_cast<long long>(probe.LongestGapMs()), static_cast<long long>(probe.Ticks()),
      static_cast<long long>(cycle.elapsed()), done ? "" : " (cycle not finished)",
      static_cast<long long>(idle_gap));
  window.exitClient();
}

void MeasureMemoryAndExit(const FarmLists& lists) {
  const QString program = QStringLiteral(KRV_UI_PROGRAM);
  QTemporaryDir dir;
  WriteAppFolder(dir, lists.answering);
  QProcess client;
  client.start(program, {QStringLiteral("--app-dir"), dir.path(), QStringLiteral("-platform"),
                         QStringLiteral("offscreen")});
  client.waitForStarted();
  const CIniReader ini(dir.path().toStdString() + "/KrvSafeClient.ini");
  const bool scanned =
      WaitFor([&] { return !ini.GetUpTime(Farm::Address(kAnswering - 1)).empty(); }, 300000);
  QTest::qWait(500);
  std::printf(
      "memory: KrvSafeUI with %d bound servers after %s: %ld kB resident "
      "(target <= 61440 kB)\n",
      kAnswering, scanned ? "a cycle" : "an unfinished cycle", ResidentKb(client.processId()));
  client.terminate();
  client.waitForFinished(30000);

  QTemporaryDir silent_dir;
  WriteAppFolder(silent_dir, lists.silent);
  QProcess waiting;
  waiting.start(program, {QStringLiteral("--app-dir"), silent_dir.path(),
                          QStringLiteral("-platform"), QStringLiteral("offscreen")});
  waiting.waitForStarted();
  // Long enough for the window to open and the exchange with the silent server to begin.
  QTest::qWait(2000);
  QElapsedTimer exit_time;
  exit_time.start();
  waiting.terminate();
  waiting.waitForFinished(120000);
  std::printf(
      "exit: SIGTERM to process gone with an exchange pending on a silent server: "
      "%lld ms, exit code %d (target <= 1000 ms)\n",
      static_cast<long long>(exit_time.elapsed()), waiting.exitCode());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  gui::SetUpApplication(app);
  if (argc == 3 && std::string(argv[1]) == "--first-paint") {
    return RunFirstPaintChild(app, argv[2]);
  }
  if (argc == 3 && std::string(argv[1]) == "--farm") {
    return RunFarmChild(argv[2]);
  }
  MeasureFirstPaint(argv[0]);
  QTemporaryDir farm_dir;
  const std::string farm_folder = farm_dir.path().toStdString();
  QProcess farm;
  farm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  farm.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--farm"), farm_dir.path()});
  if (!WaitFor([&] { return !ReadTextFile(farm_folder + "/ready").empty(); }, 120000)) {
    std::printf("the server farm did not start\n");
    return 1;
  }
  const FarmLists lists{ReadTextFile(farm_folder + "/stall.list"),
                        ReadTextFile(farm_folder + "/answering.list"),
                        ReadTextFile(farm_folder + "/silent.list")};
  MeasureStall(lists);
  MeasureMemoryAndExit(lists);
  SetAppDir("");
  farm.closeWriteChannel();
  farm.waitForFinished(60000);
  return 0;
}
