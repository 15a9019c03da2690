// The notification side's figures, measured in one run and printed with their targets:
//   first    the first showing of the pop-up, which loads its fonts (once per process;
//            in the client the main window has mostly done that before);
//   stall    then the longest gap of a 10 ms heartbeat on the window thread while the
//            pop-up slides in ten times over, the notification sound starts each time,
//            and a version check waits on an update service that never answers;
//   cancel   a window that goes away during that version check: its end to the worker
//            gone (the process could end then).
// Without a display it runs on the offscreen platform.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <cstdio>
#include <memory>
#include <vector>

#include "gui/common/heartbeat_probe.h"
#include "gui/common/qt_prompter.h"
#include "gui/notify/notice_popup.h"
#include "gui/notify/qt_sound_output.h"
#include "gui/notify/version_check.h"
#include "monitor/popup_geometry.h"

namespace {

using namespace krv;
using namespace krv::gui;

constexpr qint64 kStallTargetMs = 50;
constexpr qint64 kCancelTargetMs = 1000;
constexpr int kShowings = 10;

class NoRunner : public ProgramRunner {
 public:
  int RunAndWait(const TextList&) override { return -1; }
  bool Start(const TextList&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);

  // Accepts connections and never says a word.
  QTcpServer silent;
  silent.listen(QHostAddress::LocalHost);
  std::vector<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection,
                   [&] { held.push_back(silent.nextPendingConnection()); });
  MakerServices services;
  services.update_host = "127.0.0.1:" + std::to_string(silent.serverPort());

  HeartbeatProbe heartbeat(10);
  NoticePopup popup;
  QtSoundOutput sound;
  QtPrompter prompter;
  NoRunner runner;
  auto check = std::make_unique<VersionCheck>(prompter, runner);

  QElapsedTimer first_clock;
  first_clock.start();
  popup.ShowNotices({"2026-12-13 08:00:00 [10.0.0.5] admin 后台管理页面被访问 IP:10.0.0.7"});
  sound.PlayOwnSound();
  const qint64 first = first_clock.elapsed();
  QTest::qWait(kPopupSlideSteps * kPopupSlideStepMs + 100);

  heartbeat.Start();
  check->Start(services);
  for (int i = 0; i < kShowings; ++i) {
    popup.ShowNotices({"2026-12-13 08:00:00 [10.0.0.5] admin 后台管理页面被访问 IP:10.0.0.7",
                       "第二条", "第三条", "第四条"});
    sound.PlayOwnSound();
    QTest::qWait(kPopupSlideSteps * kPopupSlideStepMs + 100);
  }
  heartbeat.Stop();
  const qint64 stall = heartbeat.LongestGapMs();

  QElapsedTimer cancel_clock;
  cancel_clock.start();
  check.reset();
  QThreadPool::globalInstance()->waitForDone();
  const qint64 cancel = cancel_clock.elapsed();

  std::printf("%-8s %6lld ms\n", "first", static_cast<long long>(first));
  std::printf("%-8s %6lld ms  (target <= %lld ms, %lld heartbeats)\n", "stall",
              static_cast<long long>(stall), static_cast<long long>(kStallTargetMs),
              static_cast<long long>(heartbeat.Ticks()));
  std::printf("%-8s %6lld ms  (target <= %lld ms)\n", "cancel", static_cast<long long>(cancel),
              static_cast<long long>(kCancelTargetMs));
  return stall <= kStallTargetMs && cancel <= kCancelTargetMs ? 0 : 1;
}
