// The tray icon, its menu and balloon, and the pop-up on a real X server with trayer as
// the tray host (run under xvfb-run, label x11). With KRV_SCREENSHOT_DIR set, the screen
// is saved at the moments worth looking at.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "gui/notify/about_dialog.h"
#include "gui/notify/notice_popup.h"
#include "gui/notify/tray_icon.h"
#include "monitor/tray_menu.h"
#include "support/gui_test_support.h"

using namespace krv;
using namespace krv::gui;

// Lets QSignalSpy store TrayCommand arguments and value<TrayCommand>() read them back;
// initTestCase also registers the type at run time.
Q_DECLARE_METATYPE(krv::TrayCommand)

namespace {

// Upper bound for waits on the tray host; the QTRY macros return as soon as their condition holds.
constexpr int kTrayHostWaitMs = 15000;

// A runner that reports failure for every call, given to the about box so that no program is
// started.
class NoRunner : public ProgramRunner {
 public:
  int RunAndWait(const TextList&) override { return -1; }
  bool Start(const TextList&) override { return false; }
};

// Returns the first top-level widget whose Qt class name matches exactly, optionally only a
// visible one; Qt's tray icon and balloon windows are found this way by class name.
QWidget* FindTopLevel(const char* class_name, bool visible_only) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qstrcmp(widget->metaObject()->className(), class_name) == 0 &&
        (!visible_only || widget->isVisible())) {
      return widget;
    }
  }
  return nullptr;
}

void SaveScreen(const char* name) {
  const QByteArray folder = qgetenv("KRV_SCREENSHOT_DIR");
  // Does nothing unless KRV_SCREENSHOT_DIR is set; grabWindow(0) grabs the whole root window, and
  // a failed save fails the current test.
  if (folder.isEmpty()) return;
  QTest::qWait(150);  // let the X server draw what was just mapped
  const QString path = QFile::decodeName(folder) + QLatin1Char('/') + QLatin1String(name);
  QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(path));
  qInfo("screenshot: %s", qPrintable(path));
}

QIcon TestIcon() {
  // A solid 32x32 square filled with one colour serves as the tray icon.
  QPixmap pixmap(32, 32);
  pixmap.fill(QColor(89, 104, 116));
  return QIcon(pixmap);
}

}  // namespace

class TrayTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    qRegisterMetaType<krv::TrayCommand>();
    // Waits for trayer to register as the system tray; until then no icon can be added.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), kTrayHostWaitMs);
  }
  void cleanup() { test::ResetDialogHooks(); }

  void theIconStandsInTheTrayWithItsMenu() {
    TrayIcon tray(TestIcon());
    QSignalSpy availability(&tray, &TrayIcon::availabilityChanged);
    QSignalSpy commands(&tray, &TrayIcon::commandTriggered);
    tray.Start();
    // Start() must add the icon at once and emit availabilityChanged(true) once; Remove() below
    // emits it a second time.
    QVERIFY(tray.isAdded());
    QVERIFY(tray.canHideToTray());
    QCOMPARE(availability.count(), 1);
    QCOMPARE(availability.at(0).at(0).toBool(), true);
    QCOMPARE(tray.systemTrayIcon()->toolTip(), QStringLiteral(u"Korvan·Tesmo【企业版】"));
    // The geometry stays empty until the tray host has embedded the icon.
    QTRY_VERIFY_WITH_TIMEOUT(!tray.systemTrayIcon()->geometry().isEmpty(), kTrayHostWaitMs);

    const QList<QAction*> actions = tray.menu().actions();
    QStringList texts;
    for (QAction* action : actions) texts << action->text();
    // Empty texts are separators; among the eight actions, index 5 is scan-now and index 7 is
    // quit, as triggered below.
    QCOMPARE(texts, QStringList({QStringLiteral(u"打开Tesmo"), QString(),
                                 QStringLiteral(u"系统设置"), QStringLiteral(u"查看消息"),
                                 QStringLiteral(u"查看日志"), QStringLiteral(u"立即获取消息(&M)"),
                                 QString(), QStringLiteral(u"退出(&Quit)")}));
    QVERIFY(!actions[5]->icon().isNull());
    // Triggered quit first, then scan-now, so the spy's order shows that each action sends its own
    // command.
    actions[7]->trigger();
    actions[5]->trigger();
    QCOMPARE(commands.count(), 2);
    QCOMPARE(commands.at(0).at(0).value<TrayCommand>(), TrayCommand::Quit);
    QCOMPARE(commands.at(1).at(0).value<TrayCommand>(), TrayCommand::ScanNow);

    tray.Remove();
    QVERIFY(!tray.canHideToTray());
    QCOMPARE(availability.count(), 2);
  }

  void clicksOnTheIconOpenTheWindowOrTheMenu() {
    TrayIcon tray(TestIcon());
    QSignalSpy commands(&tray, &TrayIcon::commandTriggered);
    tray.Start();
    QWidget* icon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((icon = FindTopLevel("QSystemTrayIconSys", true)) != nullptr,
                             kTrayHostWaitMs);
    // A left click on Qt's X11 icon window must give OpenWindow.
    QTest::mouseClick(icon, Qt::LeftButton);
    QTRY_COMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).value<TrayCommand>(), TrayCommand::OpenWindow);

    // A real click where the icon stands (trayer's, at the top right), so the menu opens
    // there.
    QTRY_VERIFY_WITH_TIMEOUT(tray.systemTrayIcon()->geometry().x() > 0, kTrayHostWaitMs);
    const QPoint centre = tray.systemTrayIcon()->geometry().center();
    // xdotool moves the real pointer and right-clicks; if it fails or cannot start (any non-zero
    // result), a synthetic right click on the icon window is sent instead.
    if (QProcess::execute(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("3")}) != 0) {
      QTest::mouseClick(icon, Qt::RightButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(tray.menu().isVisible(), kTrayHostWaitMs);
    SaveScreen("tray-menu.png");
    // Closed without choosing an entry, so the count stays at the single left click.
    tray.menu().hide();
    QCOMPARE(commands.count(), 1);
  }

  void theRunningBalloonShowsOnceAndTheNextTickTakesItAway() {
    TrayIcon tray(TestIcon());
    tray.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!tray.systemTrayIcon()->geometry().isEmpty(), kTrayHostWaitMs);
    tray.RequestRunningNote();
    // start(0) makes the tick fire on the next event loop pass instead of after a full interval.
    tray.tickTimer().start(0);
    QWidget* balloon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((balloon = FindTopLevel("QBalloonTip", true)) != nullptr,
                             kTrayHostWaitMs);
    QStringList texts;
    // The balloon's texts are read from its QLabel children; the failure message lists them joined
    // with '|'.
    for (QLabel* label : balloon->findChildren<QLabel*>()) texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral(u"Tesmo【客户端】正在运行中...")),
             qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(texts.contains(QStringLiteral("Korvan")));
    SaveScreen("balloon.png");
    // Kept until the next tick, which comes a second later than usual.
    QCOMPARE(tray.tickTimer().interval(), kTrayTickMs + kRunningBalloonExtraMs);
    // A second immediate tick must take the balloon away.
    tray.tickTimer().start(0);
    QTRY_VERIFY_WITH_TIMEOUT(FindTopLevel("QBalloonTip", true) == nullptr, kTrayHostWaitMs);
  }

  void thePopupComesUpOnTopWithoutTakingTheFocus() {
    QWidget work;
    work.setWindowTitle(QStringLiteral("work"));
    work.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    work.show();
    work.activateWindow();
    // The work window must be active first; that it is still active after the pop-up appears shows
    // the pop-up took no focus.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &work, kTrayHostWaitMs);

    NoticePopup popup;
    popup.ShowNotices({"2026-12-13 01:02:03 [10.0.0.5] 管理员 后台管理页面被访问 IP:10.0.0.7",
                       "第二条消息",
                       "第三条消息：一段很长很长的文字，会在六十四个字节处截断并加上两点"});
    // The slide timer stops once the pop-up has reached its place.
    QTRY_VERIFY_WITH_TIMEOUT(!popup.slideTimer().isActive(), kTrayHostWaitMs);
    QVERIFY(popup.isVisible());
    QCOMPARE(QApplication::activeWindow(), &work);
    // Drawn above the window that covers the whole work area: its top band is seen.
    QTest::qWait(150);
    // A point 200 px right of and 5 px below the pop-up's top-left corner must show the expected
    // band colour, not the work window beneath.
    const QPoint band = popup.geometry().topLeft() + QPoint(200, 5);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QCOMPARE(screen.pixelColor(band), QColor(89, 104, 116));
    SaveScreen("popup.png");
  }

  void aboutBox() {
    NoRunner runner;
    MakerServices services;
    // Only web_host is filled in; the other services keep their defaults.
    services.web_host = "www.korvan.example";
    AboutDialog about(services, runner);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    SaveScreen("about.png");
    // The version label combines the product name with the version text.
    QCOMPARE(about.versionLabel().text(), QStringLiteral(u"Korvan·Tesmo 4.0.0 版"));
  }
};

QTEST_MAIN(TrayTest)
#include "tray_xtest.moc"
