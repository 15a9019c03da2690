// The viewer windows against their rules, side by side in one run:
// - a keyword search over a day of 1,000,000 lines, from the change of the keyword box
//   to the painted first page, against the rule layer's own search (target: 1.5 times);
// - "后一页" through the same day, click to painted page (target: 20 ms per page);
// - the longest stall of the window thread (10 ms heartbeat) while a 50 MB day log
//   downloads from the reference peer (target: 50 ms).
// With --shots DIR it also saves pictures of both viewers and the settings dialog.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "gui/common/dialog_fonts.h"
#include "gui/common/heartbeat_probe.h"
#include "gui/common/link_label.h"
#include "gui/settings/settings_dialog.h"
#include "gui/viewers/log_viewer_window.h"
#include "gui/viewers/message_viewer_window.h"
#include "krvsafe-peer/peer_server.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "viewers/log_viewer.h"

namespace {

using namespace krv;
using namespace krv::gui;

// One million lines make the day for both the search and the paging figures.
constexpr int kLines = 1000000;
constexpr char kPeerAddress[] = "127.0.0.1";

std::string MakeLine(const std::string& day, int i) {
  static const char* const sources[] = {"svc", "ui", "cli", "ip", "pass"};
  static const char* const contents[] = {
      "添加授权IP:10.0.%d.%d,有效期12小时", "成功访问后台:/Admin/Login.aspx?from=10.0.%d.%d",
      "修改WEB认证密码,来自10.0.%d.%d", "后台防护已关闭(10.0.%d.%d)"};
  char content[160];
  char line[256];
  // Output is cut to the buffer sizes of 160 and 256 by snprintf when longer.
  std::snprintf(content, sizeof content, contents[i % 4], (i / 7) % 256, i % 251);
  std::snprintf(line, sizeof line, "%s %02d:%02d:%02d %s Administrator(192.168.%d.%d) %s",
                day.c_str(), i / 3600 % 24, i / 60 % 60, i % 60, sources[i % 5], i % 200, i % 97,
                content);
  return line;
}

// Two header lines come first, then lines ending in CRLF, for a day file in the log folder.
void WriteDay(const std::string& path, const std::string& day, int lines) {
  std::ofstream out(path, std::ios::binary);
  out << "#Software: Korvan·Tesmo【企业版】\r\n#Version: 4.0.0\r\n";
  for (int i = 0; i < lines; ++i) out << MakeLine(day, i) << "\r\n";
}

// Whole lines are appended until the size is at least bytes, so the text can run over by up to one
// line.
std::string DayText(const std::string& day, std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += MakeLine(day, i) + "\n";
  return text;
}

// A view that shows nothing: the rule layer alone.
class SilentView : public ViewerView {
 public:
  void SetStatusText(std::string_view) override {}
  void SetProgressText(std::string_view) override {}
  void SetDayCountText(std::string_view) override {}
  void SetEntryCountText(std::string_view) override {}
  void SetDayRows(const std::vector<DayRow>&) override {}
  void SetDayRowState(int, DayRowState) override {}
  void SelectDayRow(int) override {}
  void SetEntryRows(const std::vector<EntryRow>&) override {}
  void SetPagingEnabled(bool) override {}
  void ProcessPendingEvents() override {}
};

class NoPrompter : public Prompter {
 public:
  void ShowMessage(std::string_view, PromptIcon, std::string_view) override {}
  // Messages are dropped and every question is answered no, so the rule layer never waits on a
  // person.
  bool AskYesNo(std::string_view, std::string_view) override { return false; }
};

// Sleeps in the event loop until the window's command has ended: a busy wait here would
// take the processor from the worker it measures.
bool WaitIdle(ViewerWindow& window) {
  // Returns at once when nothing is running; otherwise the idle signal ends the local loop.
  if (window.isBusy()) {
    QEventLoop loop;
    QObject::connect(&window, &ViewerWindow::idle, &loop, &QEventLoop::quit);
    // After 600,000 ms, which is 10 minutes, the loop ends anyway; the return value then reports
    // that the window is still busy.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Events queued just before idle, such as row updates, are taken before the caller goes on.
  QCoreApplication::processEvents();
  return !window.isBusy();
}

// The command's rows on the screen: every queued update taken and the list painted.
void Paint(ViewerWindow& window) {
  QCoreApplication::processEvents();
  window.entryList()->viewport()->repaint();
}

// The vector is sorted and the middle element returned. Callers pass 5 or 200 values; with 5 it is
// the third smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ElapsedMs(const QElapsedTimer& timer) {
  return timer.nsecsElapsed() / 1e6;
}

// Processor time of the whole process: the worker's search and the window's painting,
// whatever else the machine runs.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time are added; 1 s and 250,000 us give 1250 ms.
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Processor time of the calling thread: what the window thread spent, however busy the
// machine is.
double ThreadCpuMs() {
  rusage usage{};
  // RUSAGE_THREAD counts only the calling thread. It is Linux-specific.
  getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

const char* const kKeywords[] = {"IP:10.0.7.13,", "login.aspx", "administrator"};

void MeasureSearch(const std::string& day) {
  NoPrompter prompter;
  SilentView silent;
  // The rule layer is opened on the local source and loaded once before any timing, so only Search
  // is measured.
  LogViewer rules(silent, prompter);
  rules.Open(std::string(kLocalLogSource));
  rules.Load();

  LogViewerWindow window{std::string(kLocalLogSource)};
  window.show();
  // The window's own first load finishes before the first measurement.
  WaitIdle(window);
  std::printf("search over %d lines of %s (median of 5 each)\n", kLines, day.c_str());
  for (const char* keyword : kKeywords) {
    std::vector<double> rule_ms;
    std::vector<double> window_ms;
    std::vector<double> rule_cpu_ms;
    std::vector<double> window_cpu_ms;
    std::size_t hits = 0;
    for (int run = 0; run < 5; ++run) {
      QElapsedTimer timer;
      timer.start();
      double cpu = ProcessCpuMs();
      rules.Search(keyword);
      rule_ms.push_back(ElapsedMs(timer));
      rule_cpu_ms.push_back(ProcessCpuMs() - cpu);
      hits = rules.hit_count();
      // The empty search puts the rule layer back on the whole day for the next run.
      rules.Search("");

      // Clearing first and waiting for idle makes each measured change start from the unfiltered
      // list; setText is the change that starts the search.
      window.keywordBox()->clear();
      WaitIdle(window);
      timer.restart();
      cpu = ProcessCpuMs();
      window.keywordBox()->setText(QString::fromLatin1(keyword));
      WaitIdle(window);
      // Painting is part of the window's figure, matching the target of the first painted page.
      Paint(window);
      window_ms.push_back(ElapsedMs(timer));
      window_cpu_ms.push_back(ProcessCpuMs() - cpu);
    }
    const double rule = Median(rule_ms);
    const double shown = Median(window_ms);
    const double rule_cpu = Median(rule_cpu_ms);
    const double window_cpu = Median(window_cpu_ms);
    std::printf(
        "  %-15s hits %8zu  rules %7.1f ms  window %7.1f ms  ratio %.2f (target 1.5); processor "
        "time rules %7.1f ms  window %7.1f ms  ratio %.2f\n",
        keyword, hits, rule, shown, shown / rule, rule_cpu, window_cpu, window_cpu / rule_cpu);
  }

  // Paging runs over the unfiltered day, from the page the last clear left.
  window.keywordBox()->clear();
  WaitIdle(window);
  constexpr int kPages = 200;
  std::vector<double> page_ms;
  std::vector<double> paint_ms;
  // Window-thread processor time over all 200 pages is divided by kPages at 988.
  const double cpu_before = ThreadCpuMs();
  for (int page = 0; page < kPages; ++page) {
    QElapsedTimer timer;
    timer.start();
    // The link's clicked signal is emitted directly, as a click would.
    Q_EMIT window.pageLink(PageLink::Next)->clicked();
    WaitIdle(window);
    const double shown = ElapsedMs(timer);
    Paint(window);
    page_ms.push_back(ElapsedMs(timer));
    // The painting share is the total time minus the time until the command went idle.
    paint_ms.push_back(ElapsedMs(timer) - shown);
  }
  const double cpu_per_page = (ThreadCpuMs() - cpu_before) / kPages;
  std::vector<double> rule_page_ms;
  // The rule layer is reset to the whole day and paged the same 200 times without a window.
  rules.Search("");
  for (int page = 0; page < kPages; ++page) {
    QElapsedTimer timer;
    timer.start();
    rules.FollowPageLink(PageLink::Next);
    rule_page_ms.push_back(ElapsedMs(timer));
  }
  std::printf(
      "paging: %d pages, window median %.2f ms (painting %.2f), slowest %.2f ms per page "
      "(target 20), window thread's processor time %.2f ms per page; rules median %.3f ms\n",
      kPages, Median(page_ms), Median(paint_ms), *std::max_element(page_ms.begin(), page_ms.end()),
      cpu_per_page, Median(rule_page_ms));
}

void MeasureDownload(peer::PeerServer& server, const std::string& day) {
  // 50 << 20 is 52,428,800 bytes, served by the peer as the day's log.
  const std::string text = DayText(day, std::size_t{50} << 20);
  server.SetDayLog(day, text);
  HeartbeatProbe probe(10);
  QElapsedTimer timer;
  timer.start();
  LogViewerWindow window(kPeerAddress);
  window.show();
  // From the first painted window on; building the window is not the download.
  QCoreApplication::processEvents();
  // The probe starts only after the first event pass, so building and showing the window do not
  // count as stall.
  probe.Start();
  WaitIdle(window);
  probe.Stop();
  const std::int64_t size = GetFileSize(GetLogDir() + "tsm" + day + "(127.0.0.1).log");
  std::printf(
      "download of %.1f MB: %.0f ms in all, cached %.1f MB, longest window stall %lld ms over "
      "%lld ticks (target 50)\n",
      text.size() / 1048576.0, ElapsedMs(timer), size / 1048576.0,
      static_cast<long long>(probe.LongestGapMs()), static_cast<long long>(probe.Ticks()));
}

void SaveShots(const QString& folder, const std::string& day) {
  QDir().mkpath(folder);
  // A day of several thousand lines for both viewers.
  WriteDay(GetLogDir() + "sys" + day + ".log", day, 6000);
  // This day file for the peer address gives the message viewer local lines to show.
  WriteDay(GetLogDir() + "msg" + day + "(127.0.0.1).log", day, 6000);
  {
    LogViewerWindow window{std::string(kLocalLogSource)};
    window.resize(1100, 640);
    window.show();
    WaitIdle(window);
    Q_EMIT window.pageLink(PageLink::Next)->clicked();
    WaitIdle(window);
    QCoreApplication::processEvents();
    window.grab().save(folder + QStringLiteral("/log_viewer.png"));
  }
  {
    MessageViewerWindow window(kPeerAddress);
    window.resize(1000, 600);
    window.show();
    WaitIdle(window);
    // The kind box is switched to its second entry and the command that starts is waited out
    // before the picture is taken.
    window.kindBox()->setCurrentIndex(1);
    WaitIdle(window);
    QCoreApplication::processEvents();
    window.grab().save(folder + QStringLiteral("/message_viewer.png"));
  }
  {
    SettingsDialog dialog(SoundOutputForSettings());
    dialog.show();
    QCoreApplication::processEvents();
    dialog.grab().save(folder + QStringLiteral("/settings_dialog.png"));
  }
  std::printf("pictures in %s\n", qPrintable(folder));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallFontSubstitution();
  QString shots;
  // i + 1 < argc requires a value after --shots; when the option is given more than once, the last
  // one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--shots")) {
      shots = QString::fromLocal8Bit(argv[i + 1]);
    }
  }
  QTemporaryDir app_dir;
  // The temporary folder is removed when app_dir goes out of scope. The trailing slash matters
  // because paths are built by appending names to GetLogDir().
  SetAppDir(app_dir.path().toStdString() + "/");
  CreateFolder(GetLogDir());

  peer::PeerOptions options;
  options.address = kPeerAddress;
  peer::PeerServer server(options);
  std::string error;
  if (!server.Start(&error) || !server.AddUser("admin", "Pa55")) {
    std::fprintf(stderr, "peer: %s\n", error.c_str());
    return 1;
  }
  server.UpdateState([](peer::PeerState& state) {
    // Every peer user gets the same connection key as the configuration record below, so the
    // client talks to the peer without binding first.
    for (peer::PeerUser& user : state.users) user.connection_key = "benchkey2024";
  });
  SetConfigurationText("<serverlist>|||" +
                       MakeNewServerRecord(kPeerAddress, server.port(), "admin", "Pa55") +
                       "<connkey>benchkey2024</connkey></serverlist>");

  // Today's date is used so the log viewer, opened without a chosen day, finds the written file.
  const std::string today = GetDateText();
  if (!shots.isEmpty()) {
    SaveShots(shots, today);
  } else {
    WriteDay(GetLogDir() + "sys" + today + ".log", today, kLines);
    MeasureSearch(today);
    // Setting KRV_BENCH_NO_DOWNLOAD skips the 50 MiB download measurement.
    if (!qEnvironmentVariableIsSet("KRV_BENCH_NO_DOWNLOAD")) {
      MeasureDownload(server, "2024-05-01");
    }
  }
  // Pool workers started by the windows are waited out before the peer stops, so none is left
  // talking to a stopped server.
  QThreadPool::globalInstance()->waitForDone();
  server.Stop();
  return 0;
}
