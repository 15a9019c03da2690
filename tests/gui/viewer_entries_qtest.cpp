// The main window's entries to the viewers and the settings dialog: each opens its
// window once, beside the main window, without an event loop of its own.
#include <QComboBox>
#include <QtTest>

#include "gui/monitor/main_window.h"
#include "gui/settings/settings_dialog.h"
#include "gui/viewers/log_viewer_window.h"
#include "gui/viewers/message_viewer_window.h"
#include "storage/configuration.h"
#include "support/gui_test_support.h"

namespace krv::gui {

class ViewerEntriesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(app_dir_.isValid());
    QVERIFY(WriteDefaultConfiguration());
  }

  void cleanup() { test::ResetDialogHooks(); }

  void eachEntryOpensItsWindowOnce() {
    MainWindowOptions options;
    options.start_scan = false;
    MainWindow window(options);
    window.openLogViewer("");
    window.openLogViewer("");
    window.openMessageViewer("");
    window.openMessageViewer("");
    window.openSettingsDialog();
    window.openSettingsDialog();
    QCOMPARE(window.findChildren<LogViewerWindow*>().size(), 1);
    QCOMPARE(window.findChildren<MessageViewerWindow*>().size(), 1);
    QCOMPARE(window.findChildren<SettingsDialog*>().size(), 1);
    auto* log_viewer = window.findChild<LogViewerWindow*>();
    QVERIFY(log_viewer->isVisible());
    QCOMPARE(log_viewer->sourceBox()->currentIndex(), 0);  // " - 本地 - "
    QTRY_VERIFY_WITH_TIMEOUT(!log_viewer->isBusy(), 30000);
    log_viewer->close();  // deletes itself
    QTRY_COMPARE_WITH_TIMEOUT(window.findChildren<LogViewerWindow*>().size(), 0, 30000);
  }

 private:
  test::ScopedAppDir app_dir_;
};

}  // namespace krv::gui

QTEST_MAIN(krv::gui::ViewerEntriesTest)
#include "viewer_entries_qtest.moc"
