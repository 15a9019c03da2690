// The skinned windows on a real X server (no window manager): caption-less, shaped, and
// moved by the mouse on their background, where no window manager takes the move over.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "gui/common/window_skin.h"
#include "gui/monitor/main_window.h"
#include "support/gui_test_support.h"

using namespace krv;
using namespace krv::gui;

class WindowSkinX11Test : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      QSKIP("needs an X server");
    }
  }

  void mainWindowIsShapedAndFollowsTheMouse() {
    test::ScopedAppDir dir;
    test::WriteConfigurationWithServers({"10.0.0.5"});
    MainWindowOptions options;
    options.start_scan = false;
    MainWindow window(options);
    window.showAtStart();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window.mask(), MakeRoundedWindowRegion(QSize(840, 614)));
    const QPoint start = window.pos();
    // A press on the banner's background, then a move with the button held.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(400, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(440, 50), window.mapToGlobal(QPointF(440, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(440, 50));
    QTRY_COMPARE(window.pos(), start + QPoint(40, 30));
  }
};

QTEST_MAIN(WindowSkinX11Test)
#include "window_skin_xtest.moc"
