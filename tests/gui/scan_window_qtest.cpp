// The main window with its scan worker against reference peers on loopback: rows,
// colours, the note, the notifications handed to the pop-up side, scan now, and an
// exit that doesn't wait for the next cycle.
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "gui/common/gbk_text.h"
#include "gui/monitor/main_window.h"
#include "krvsafe-peer/peer_server.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "support/gui_test_support.h"

using namespace krv;
using namespace krv::gui;

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Pa55";
constexpr const char* kKey = "WindowScanKey123";

// A peer that knows the test's user and key and has loopback authorised.
std::unique_ptr<peer::PeerServer> StartPeer(const std::string& note) {
  auto peer = std::make_unique<peer::PeerServer>(peer::PeerOptions{});
  std::string error;
  if (!peer->Start(&error) || !peer->AddUser(kUser, kPassword)) {
    return nullptr;
  }
  peer->UpdateState([&note](peer::PeerState& state) {
    peer::FindUser(state, kUser)->connection_key = kKey;
    state.ips.push_back({"127.0.0.1", peer::ForeverStamp()});
    state.notices.clear();
    state.server_note = note;
  });
  return peer;
}

}  // namespace

class ScanWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { test::ResetDialogHooks(); }

  void aCycleFillsTheRowsAndHandsOnTheNotifications() {
    test::ScopedAppDir dir;
    std::unique_ptr<peer::PeerServer> peer = StartPeer("web");
    QVERIFY(peer != nullptr);
    peer->QueueNotice("2026-05-01 09:58:40 svc admin [自动授权12小时,IP:198.51.100.7]");
    WriteDefaultConfiguration();
    // The second row names a server nobody listens for: its row fails in red.
    AddServerRecord(MakeNewServerRecord("127.0.0.1", peer->port(), kUser, kPassword) + "<connkey>" +
                    kKey + "</connkey>");
    AddServerRecord(MakeNewServerRecord("bad address", 822, kUser, kPassword));
    SaveConfiguration();

    MainWindowOptions options;
    options.limits.connect_pause_ms = 20;
    options.limits.retry_pause_ms = 20;
    options.limits.reply_idle_ms = 150;
    MainWindow window(options);
    QSignalSpy notified(&window, &MainWindow::notificationsArrived);
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, 30000);
    const auto texts = notified.first().first().value<std::vector<std::string>>();
    QCOMPARE(texts.size(), std::size_t{1});
    QCOMPARE(FromGbk(texts[0]), QStringLiteral(u"[127.0.0.1]:admin自动授权12小时,IP:198.51.100.7"));

    const ServerListModel& model = window.serverListModel();
    QTRY_COMPARE_WITH_TIMEOUT(model.index(0, 2).data().toString(), QStringLiteral(u" 正常"), 30000);
    QCOMPARE(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 140, 0));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral(u" 127.0.0.1（web）"));
    QVERIFY(!model.index(0, 3).data().toString().trimmed().isEmpty());
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral(u" IP错误"));
    QCOMPARE(model.index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(window.scanView().IsCountdownRunning(), 30000);

    // "立即获取消息" brings the next notification at once instead of after a minute.
    peer->QueueNotice("2026-05-01 10:00:00 svc admin [服务端UI关闭了保护]");
    window.scanNow();
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 2, 30000);

    window.exitClient();
    peer->Stop();
  }
};

QTEST_MAIN(ScanWindowTest)
#include "scan_window_qtest.moc"
