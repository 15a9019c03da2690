// The main window: filled from the configuration, driven by the scan through its
// adapter from another thread, hidden and shown again, and ended.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "gui/common/gbk_text.h"
#include "gui/common/qt_prompter.h"
#include "gui/monitor/main_window.h"
#include "storage/configuration.h"
#include "support/gui_test_support.h"
#include "system/ini_reader.h"

using namespace krv;
using namespace krv::gui;

namespace {

// Searches the menu and its submenus depth first for an action with exactly this text, returning
// the first match or nullptr.
QAction* FindAction(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      return action;
    }
    if (action->menu() != nullptr) {
      if (QAction* inner = FindAction(action->menu(), text)) {
        return inner;
      }
    }
  }
  return nullptr;
}

// No scan is started, so each test drives the scan view itself.
MainWindowOptions WithoutWorker() {
  MainWindowOptions options;
  options.start_scan = false;
  return options;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    app_dir_ = std::make_unique<test::ScopedAppDir>();
    test::WriteConfigurationWithServers({"10.0.0.5", "10.0.0.6"});
    CIniReader(GetSettingsIniPath()).SetServerNote("10.0.0.6", "web");
    CIniReader(GetSettingsIniPath()).SetUpTime("10.0.0.5", "2026-01-02 03:04:05");
  }
  // The hooks are reset before the folder they may refer to is removed.
  void cleanup() {
    test::ResetDialogHooks();
    app_dir_.reset();
  }

  void listIsFilledFromTheConfiguration() {
    MainWindow window(WithoutWorker());
    // The tester watches the model for its whole life, including the refill further down.
    QAbstractItemModelTester tester(&window.serverListModel());
    QCOMPARE(window.size(), QSize(840, 614));
    QCOMPARE(window.serverCountLabel()->text(), QStringLiteral(u"正在监听的服务器列表（2个）："));
    const ServerListModel& model = window.serverListModel();
    QCOMPARE(model.rowCount(), 2);
    // Row 0 holds the number, the address with a leading space, the status " -" and the up time;
    // an address without a note gets no suffix.
    const QStringList row0{QStringLiteral("1"), QStringLiteral(" 10.0.0.5"), QStringLiteral(" -"),
                           QStringLiteral(" 2026-01-02 03:04:05")};
    for (int column = 0; column < row0.size(); ++column) {
      QCOMPARE(model.index(0, column).data().toString(), row0[column]);
    }
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral(u" 10.0.0.6（web）"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral(u"远程地址"));
    // The five visible columns have fixed widths, and column 5 is hidden.
    const int widths[] = {40, 216, 180, 150, 102};
    for (int column = 0; column < 5; ++column) {
      QCOMPARE(window.serverListView()->columnWidth(column), widths[column]);
    }
    QVERIFY(window.serverListView()->isColumnHidden(5));
    QCOMPARE(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 140, 0));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral(u"Korvan·Tesmo V4.0.0 - ")));
    QVERIFY(window.selectedAddress().empty());
    // A note from a server is shown as text, also in the cell's tooltip.
    CIniReader(GetSettingsIniPath()).SetServerNote("10.0.0.5", "<b>x</b>");
    window.fillServerList();
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral(u" 10.0.0.5（<b>x</b>）"));
    QVERIFY(model.index(0, 1)
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // The selected address is returned without its note.
    window.serverListView()->selectRow(1);
    QCOMPARE(QString::fromStdString(window.selectedAddress()), QStringLiteral("10.0.0.6"));
  }

  void scanChangesFromAWorkerArriveInOrderOnTheWindowThread() {
    MainWindow window(WithoutWorker());
    QAbstractItemModelTester tester(&window.serverListModel());
    QtScanView& view = window.scanView();
    QSignalSpy notified(&window, &MainWindow::notificationsArrived);
    // The worker calls the scan view from another thread; QTRY_COMPARE keeps this thread
    // processing events until the queued notification arrives.
    std::thread worker([&view] {
      view.StopCountdown();
      view.ClearCellColours();
      view.SetStatusText("正在拉取服务器信息...");
      view.SetCellText(0, kStatusColumn, " 连接中..");
      view.AppendCellColour({0, kStatusColumn, kStatusRed});
      view.SetCellText(0, kStatusColumn, " 连接失败");
      view.AppendCellColour({1, kStatusColumn, kStatusAmber});
      view.SetCellText(1, kStatusColumn, " 授权失败");
      // Row 7 does not exist, and both the write and the colour for it must be ignored.
      view.SetCellText(7, kStatusColumn, " gone");  // a row that no longer exists
      view.AppendCellColour({7, kStatusColumn, kStatusRed});
      // The worker reads its own writes back at once, without waiting for the window.
      if (view.GetCellText(0, kStatusColumn) != " 连接失败" || view.GetCellText(7, 2) != "") {
        view.SetStatusText("wrong read");
        return;
      }
      view.SetStatusText("与服务器[10.0.0.5]通信出错：x");
      view.ShowNotifications({"[10.0.0.5]:admin登录", "[10.0.0.5]:b"});
    });
    worker.join();
    QTRY_COMPARE(notified.count(), 1);
    const ServerListModel& model = window.serverListModel();
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral(u" 连接失败"));
    // Red and amber map to these fixed foreground colours.
    QCOMPARE(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral(u" 授权失败"));
    QCOMPARE(model.index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(180, 120, 40));
    QCOMPARE(window.statusLine()->text(), QStringLiteral(u"与服务器[10.0.0.5]通信出错：x"));
    // The signal carries the texts as byte strings, which FromGbk turns back into Unicode.
    const auto texts = notified.first().first().value<std::vector<std::string>>();
    QCOMPARE(texts.size(), std::size_t{2});
    QCOMPARE(FromGbk(texts[0]), QStringLiteral(u"[10.0.0.5]:admin登录"));
  }

  void countdownShowsTheRemainingTimeOnlyWithServers() {
    MainWindow window(WithoutWorker());
    // 61000 ms is shown as 1 minute 1 second.
    window.scanView().SetRemainingTime(61000);
    window.scanView().StartCountdown();
    QTRY_COMPARE(window.statusLine()->text(), QStringLiteral(u"1分1秒后再次扫描..."));
    window.scanView().StopCountdown();
    QVERIFY(!window.scanView().IsCountdownRunning());
  }

  // Without a tray, close is refused and the window is minimised, polling for show requests every
  // 500 ms; with a tray it hides instead, polls every 100 ms and writes "0" to the show flag.
  void closingWithoutATrayMinimisesAndWithOneHides() {
    MainWindow window(WithoutWorker());
    window.showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy hidden(&window, &MainWindow::hiddenToTray);
    QVERIFY(!window.close());
    QVERIFY(window.isMinimized());
    QCOMPARE(window.showRequestInterval(), std::optional<int>(500));
    QCOMPARE(hidden.count(), 0);

    window.showNormal();
    window.setTrayAvailable(true);
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.showRequestInterval(), std::optional<int>(100));
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(CIniReader(GetSettingsIniPath()).GetShowWindow(), std::string("0"));

    // A second start (or the tray) asks for the window: it comes back and stops looking.
    CIniReader(GetSettingsIniPath()).SetShowWindow("1");
    QTRY_VERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QCOMPARE(CIniReader(GetSettingsIniPath()).GetShowWindow(), std::string("0"));
    QCOMPARE(window.showRequestInterval(), std::nullopt);

    // Minimising starts the 500 ms polling again.
    window.minimiseWindow();
    QCOMPARE(window.showRequestInterval(), std::optional<int>(500));
    window.showFromTray();
    QTRY_VERIFY(!window.isMinimized());
  }

  // On auto start, a window with a tray hides itself and emits hiddenToTray once, while a window
  // without a tray starts minimised.
  void autoStartStaysInTheTrayOrMinimisedWithoutOne() {
    MainWindowOptions options = WithoutWorker();
    options.auto_start = true;
    MainWindow with_tray(options);
    QSignalSpy hidden(&with_tray, &MainWindow::hiddenToTray);
    with_tray.setTrayAvailable(true);
    with_tray.showAtStart();
    QVERIFY(!with_tray.isVisible());
    QCOMPARE(hidden.count(), 1);

    MainWindow without_tray(options);
    without_tray.showAtStart();
    QVERIFY(without_tray.isMinimized());
  }

  // Neither key may close or hide the window.
  void enterAndEscapeDoNothing() {
    MainWindow window(WithoutWorker());
    window.showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(window.isVisible());
  }

  // The first prompt, answered No, leaves the window running; the second, answered Yes, ends it
  // and emits exiting exactly once.
  void exitAsksAndOnlyYesEnds() {
    MainWindow window(WithoutWorker());
    QSignalSpy exiting(&window, &MainWindow::exiting);
    QtPrompter::SetNextAnswer(false);
    window.requestExit();
    QVERIFY(!window.isExiting());
    QtPrompter::SetNextAnswer(true);
    window.requestExit();
    QVERIFY(window.isExiting());
    QCOMPARE(exiting.count(), 1);
    const auto shown = QtPrompter::ShownPrompts();
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[1].caption, QStringLiteral(u"Korvan·Tesmo"));
    QCOMPARE(shown[1].text, QStringLiteral(u"确定退出吗？退出后将不能及时获取服务端的通知。"));
    QVERIFY(shown[1].question);
  }

  void deletingABindingAsksAndRefillsTheList() {
    MainWindow window(WithoutWorker());
    window.serverListView()->selectRow(1);
    QAction* remove = FindAction(window.serverListMenu(), QStringLiteral(u"删除服务器绑定"));
    QVERIFY(remove != nullptr);
    QtPrompter::SetNextAnswer(false);
    remove->trigger();
    QCOMPARE(window.serverListModel().rowCount(), 2);
    QtPrompter::SetNextAnswer(true);
    remove->trigger();
    QCOMPARE(window.serverListModel().rowCount(), 1);
    QCOMPARE(window.serverCountLabel()->text(), QStringLiteral(u"正在监听的服务器列表（1个）："));
    QCOMPARE(QtPrompter::ShownPrompts().back().text,
             QStringLiteral(u"确定要删除  10.0.0.6（web） 的IP绑定吗？"));
    SetConfigurationText("");
    QVERIFY(LoadConfiguration());
    QVERIFY(GetServerList().find("10.0.0.6") == std::string::npos);
  }

  // Each row pairs a menu entry with a word its information message must contain.
  void windowsOnlyShortcutsExplainThemselves_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("iis") << QStringLiteral(u"打开IIS管理器") << QStringLiteral("IIS");
    QTest::newRow("services") << QStringLiteral(u"打开系统服务") << QStringLiteral("systemctl");
  }
  void windowsOnlyShortcutsExplainThemselves() {
    QFETCH(QString, entry);
    QFETCH(QString, mentions);
    MainWindow window(WithoutWorker());
    QtPrompter::SetNextAnswer(true);
    QAction* action = FindAction(window.serverListMenu(), entry);
    QVERIFY(action != nullptr);
    action->trigger();
    const auto shown = QtPrompter::ShownPrompts();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral("Korvan"));
    QCOMPARE(shown[0].icon, PromptIcon::Information);
    // The entry shows an information prompt, not a question.
    QVERIFY(shown[0].text.contains(mentions));
  }

 private:
  // Held by pointer so init and cleanup can create and remove a fresh folder for each test.
  std::unique_ptr<test::ScopedAppDir> app_dir_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
