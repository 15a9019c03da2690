// The message viewer window on the offscreen platform, over message logs that a scan
// cycle wrote from the reference peer's notifications.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QThreadPool>
#include <QtTest>

#include "foundation/datetime.h"
#include "foundation/files.h"
#include "gui/common/gbk_text.h"
#include "gui/common/link_label.h"
#include "gui/common/qt_prompter.h"
#include "gui/viewers/message_viewer_window.h"
#include "gui/viewers/sort_color_list.h"
#include "krvsafe-peer/peer_server.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "support/gui_test_support.h"
#include "support/scan_once.h"
#include "system/ini_reader.h"

namespace krv::gui {
namespace {

constexpr char kPeerAddress[] = "127.0.0.1";
constexpr char kQuietAddress[] = "127.0.0.2";  // bound, never scanned: no message logs
constexpr int kCommandWaitMs = 30000;          // a bound for the loops, not a speed limit

QString Q(std::string_view gbk) {
  return FromGbk(gbk);
}

}  // namespace

class MessageViewerWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(app_dir_.isValid());
    peer::PeerOptions options;
    options.address = kPeerAddress;
    server_ = std::make_unique<peer::PeerServer>(options);
    std::string error;
    QVERIFY2(server_->Start(&error), error.c_str());
    QVERIFY(server_->AddUser("admin", "Pa55"));
    server_->UpdateState([](peer::PeerState& state) {
      for (peer::PeerUser& user : state.users) user.connection_key = "viewerkey2024";
    });
    SetConfigurationText(
        "<serverlist>|||" + MakeNewServerRecord(kPeerAddress, server_->port(), "admin", "Pa55") +
        "<connkey>viewerkey2024</connkey>|||" +
        MakeNewServerRecord(kQuietAddress, 822, "admin", "Pa55") + "</serverlist>");
    // 40 authorisations and 5 logins, interleaved, in one scan; the scan adds the line of
    // its own authorisation ("[自动授权12小时,IP:…]"), a 41st that passes the kind "ip".
    const std::string today = GetDateText();
    for (int i = 1; i <= 45; ++i) {
      const std::string time = "09:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      server_->QueueNotice(
          i % 9 == 0 ? today + " " + time + " login ops 成功访问:/admin" + std::to_string(i)
                     : today + " " + time + " ip web1 添加授权IP:10.0.0." + std::to_string(i));
    }
    test::ScanOnce({std::string(" ") + kPeerAddress});
    QVERIFY(FileExists(GetLogDir() + "msg" + today + "(127.0.0.1).log"));
    // After the scan, which keeps the note the server reports.
    CIniReader(GetSettingsIniPath()).SetServerNote(kPeerAddress, "web");
  }

  void cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone(kCommandWaitMs);
    server_->Stop();
  }

  void cleanup() { test::ResetDialogHooks(); }

  // Opened on the peer it shows today's messages; the note joins the server column only
  // once the server is chosen in the box.
  void opensOnTodayAndShowsTheNoteOnceChosen() {
    MessageViewerWindow window(kPeerAddress);
    WaitIdle(window);
    QCOMPARE(window.serverBox()->currentText(), Q("127.0.0.1（web）"));
    QCOMPARE(window.kindBox()->count(), 5);
    QCOMPARE(window.dayCountLabel()->text(), Q("总消息数[1]天"));
    QCOMPARE(window.dayList()->rows().cellText(0, 1), Q(" ") + Q(GetDateText()));
    QCOMPARE(window.entryList()->rowCount(), 30);
    QCOMPARE(window.entryList()->item(0, 3)->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(window.statusLine()->text(), Q("页码:1/2,显示第1-30条,总 46 条."));

    window.serverBox()->setCurrentIndex(1);
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 0);
    QCOMPARE(window.entryCountLabel()->text(), Q("暂无消息."));
    window.serverBox()->setCurrentIndex(0);
    WaitIdle(window);
    QCOMPARE(window.entryList()->item(0, 3)->text(), Q("127.0.0.1（web）"));
  }

  // A kind filters the lines and the pages count what it lets through: page 2 of the
  // 41 authorisations begins with the 31st of them.
  void kindAndKeywordPageTheMatchingLines() {
    MessageViewerWindow window(kPeerAddress);
    WaitIdle(window);
    window.kindBox()->setCurrentIndex(1);  // "添加授权IP"
    WaitIdle(window);
    QCOMPARE(window.entryCountLabel()->text(),
             Q(GetDateText()) + Q(" 的消息条数 46,符合条件数 41"));
    QTest::mouseClick(window.pageLink(PageLink::Next), Qt::LeftButton);
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 11);
    QCOMPARE(window.entryList()->item(0, 0)->text(), QStringLiteral("31"));
    QCOMPARE(window.entryList()->item(0, 5)->text(), Q("添加授权IP:10.0.0.34"));
    QCOMPARE(window.statusLine()->text(), Q("页码:2/2,显示第31-41条,总 46 条."));

    window.kindBox()->setCurrentIndex(3);  // "成功访问后台"
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 5);
    window.keywordBox()->setText(QStringLiteral("ADMIN27"));
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 1);
    QCOMPARE(window.entryList()->item(0, 5)->text(), QStringLiteral("成功访问:/admin27"));
    window.keywordBox()->setText(QStringLiteral("nothing"));
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 0);
    QCOMPARE(window.statusLine()->text(), Q("无日志记录。"));
  }

  void detailsOfAMessage() {
    MessageViewerWindow window(kPeerAddress);
    WaitIdle(window);
    Q_EMIT window.entryList()->cellDoubleClicked(1, 0);
    auto* box = window.findChild<QMessageBox*>();
    QVERIFY(box != nullptr);
    QCOMPARE(box->windowTitle(), Q("详细消息（摁下Ctrl+C可复制文字内容）"));
    QVERIFY(box->text().startsWith(Q("序号:02\n\n日期:") + Q(GetDateText())));
    QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    box->close();
  }

 private:
  static void WaitIdle(ViewerWindow& window) {
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), kCommandWaitMs);
    QCoreApplication::processEvents();
  }

  test::ScopedAppDir app_dir_;
  std::unique_ptr<peer::PeerServer> server_;
};

}  // namespace krv::gui

QTEST_MAIN(krv::gui::MessageViewerWindowTest)
#include "message_viewer_window_qtest.moc"
