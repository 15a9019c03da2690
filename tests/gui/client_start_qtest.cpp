// The client's start: first start, the open password, one instance per app folder (also
// as two real processes), and SIGTERM as an orderly end.
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "gui/common/qt_prompter.h"
#include "gui/monitor/client_start.h"
#include "gui/monitor/main_window.h"
#include "gui/monitor/open_password_dialog.h"
#include "monitor/single_instance.h"
#include "storage/configuration.h"
#include "support/gui_test_support.h"
#include "system/ini_reader.h"

using namespace krv;
using namespace krv::gui;

namespace {

// Records each command line the start hands to set_autorun, in order, so a test can compare
// exactly what was asked for.
struct AutorunCalls {
  std::vector<std::string> commands;
};

// Zero splash and auto-start pauses, with the scan off, let Begin go straight on. The fixed
// executable path makes the autorun command predictable, e.g. "\"/opt/krv/KrvSafeUI\" /auto". The
// lambda holds calls by reference, so calls must outlive the ClientStart. With autorun_works
// false, every set_autorun call reports failure.
ClientStartSettings TestSettings(AutorunCalls& calls, bool autorun_works = true) {
  ClientStartSettings settings;
  settings.splash_ms = 0;
  settings.auto_start_pause_ms = 0;
  settings.start_scan = false;
  settings.executable_path = "/opt/krv/KrvSafeUI";
  settings.set_autorun = [&calls, autorun_works](std::string_view command_line) {
    calls.commands.emplace_back(command_line);
    return autorun_works;
  };
  return settings;
}

// Points the start at the temporary folder, so its configuration, lock, ini and database all land
// inside it.
std::vector<std::string> AppDirArguments(const test::ScopedAppDir& dir) {
  return {"--app-dir", dir.path()};
}

}  // namespace

class ClientStartTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs after every test function; emptying the in-memory configuration text keeps one test's
  // configuration from reaching the next.
  void cleanup() {
    test::ResetDialogHooks();
    SetConfigurationText("");
  }

  // The fresh folder holds no configuration, so the welcome box comes first. The single queued
  // answer takes that box, and the test checks it was the only one. It also checks that the
  // database and log folder now exist and that autorun was set exactly once.
  void firstStartGreetsBeforeTheMainWindowAndWritesTheDefaults() {
    test::ScopedAppDir dir;
    AutorunCalls calls;
    ClientStart start(AppDirArguments(dir), TestSettings(calls));
    QtPrompter::SetNextAnswer(true);
    QCOMPARE(start.Begin(), std::nullopt);
    QTRY_VERIFY(start.mainWindow() != nullptr);
    const auto shown = QtPrompter::ShownPrompts();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].caption, QStringLiteral(u"Korvan·Tesmo"));
    QCOMPARE(shown[0].text,
             QStringLiteral(u"欢迎使用Korvan·Tesmo！\n\n初次使用，请先绑定服务器。"));
    QCOMPARE(shown[0].icon, PromptIcon::Error);
    QVERIFY(QFile::exists(QString::fromStdString(dir.file("KrvSafeClient.db"))));
    QVERIFY(QFileInfo(QString::fromStdString(dir.file("log"))).isDir());
    QCOMPARE(calls.commands, std::vector<std::string>{"\"/opt/krv/KrvSafeUI\" /auto"});
    QVERIFY(start.mainWindow()->isVisible());
  }

  // Each row types its entries in order; opens says whether the main window should appear
  // afterwards.
  void openPasswordAllowsThreeTries_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right at once") << QStringList{QStringLiteral("pw1")} << true;
    QTest::newRow("right at the third try")
        << QStringList{QStringLiteral("a"), QStringLiteral("PW1"), QStringLiteral("pw1")} << true;
    QTest::newRow("three wrong") << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                QStringLiteral("c")}
                                 << false;
  }
  // The stored password is "pw1", and "PW1" counts as wrong, so the comparison is case-sensitive.
  // Each wrong entry queues one answer for its error box. wrong counts those entries, so the test
  // can wait until that many boxes have been recorded.
  void openPasswordAllowsThreeTries() {
    QFETCH(QStringList, entries);
    QFETCH(bool, opens);
    test::ScopedAppDir dir;
    test::WriteConfigurationWithServers({});
    SetOpenPass("pw1");
    SaveConfiguration();
    AutorunCalls calls;
    ClientStart start(AppDirArguments(dir), TestSettings(calls));
    QCOMPARE(start.Begin(), std::nullopt);
    QTRY_VERIFY(start.passwordDialog() != nullptr);
    // A QPointer turns null when the dialog is deleted, so the three-wrong case can test isNull
    // instead of touching a dangling pointer.
    QPointer<OpenPasswordDialog> dialog = start.passwordDialog();
    QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
    int wrong = 0;
    for (const QString& entry : entries) {
      // Each try first waits until OK is enabled again.
      QTRY_VERIFY(dialog->okButton()->isEnabled());
      if (entry != QStringLiteral("pw1")) {
        QtPrompter::SetNextAnswer(true);
        ++wrong;
      }
      dialog->passwordField()->setText(entry);
      QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
      if (entry != QStringLiteral("pw1")) {
        QTRY_COMPARE(QtPrompter::ShownPrompts().size(), static_cast<std::size_t>(wrong));
        QCOMPARE(QtPrompter::ShownPrompts().back().text, QStringLiteral(u"密码错误！"));
      }
    }
    if (opens) {
      QTRY_VERIFY(start.mainWindow() != nullptr);
    } else {
      QTRY_VERIFY(dialog.isNull());
      QVERIFY(start.mainWindow() == nullptr);
    }
  }

  // The entry matches the stored "a<b" exactly, yet the dialog refuses it with the
  // special-character box. It then leaves only Close enabled, and no main window appears.
  void aStoredPasswordWithAngleBracketsLetsOnlyClose() {
    test::ScopedAppDir dir;
    test::WriteConfigurationWithServers({});
    SetOpenPass("a<b");
    SaveConfiguration();
    AutorunCalls calls;
    ClientStart start(AppDirArguments(dir), TestSettings(calls));
    QCOMPARE(start.Begin(), std::nullopt);
    QTRY_VERIFY(start.passwordDialog() != nullptr);
    OpenPasswordDialog* dialog = start.passwordDialog();
    QtPrompter::SetNextAnswer(true);
    dialog->passwordField()->setText(QStringLiteral("a<b"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(QtPrompter::ShownPrompts().back().text,
             QStringLiteral(u"打开密码不能含有特殊字符“<”或“>”。"));
    QVERIFY(!dialog->okButton()->isEnabled());
    QVERIFY(!dialog->cancelButton()->isEnabled());
    QVERIFY(dialog->closeButton()->isEnabled());
    QVERIFY(start.mainWindow() == nullptr);
  }

  // Holding the lock here makes this process the running first instance. The second start sets the
  // ini's show-window value to "1" and ends with 0, before any splash or database is made.
  void aSecondStartAsksTheFirstToShowAndEndsWithZero() {
    test::ScopedAppDir dir;
    SingleInstanceLock first(dir.file("KrvSafeUI.lock"));
    QVERIFY(first.TryAcquire());
    AutorunCalls calls;
    ClientStart second(AppDirArguments(dir), TestSettings(calls));
    QCOMPARE(second.Begin(), std::optional<int>(0));
    QCOMPARE(CIniReader(dir.file("KrvSafeClient.ini")).GetShowWindow(), std::string("1"));
    QVERIFY(second.splash() == nullptr);
    QVERIFY(!QFile::exists(QString::fromStdString(dir.file("KrvSafeClient.db"))));
  }

  // blocker is an ordinary file, so no folder can be created beneath it. A bare --app-dir ends
  // with 2 and names the option; a folder under the file ends with 1 and names the file's path.
  void aStartThatCannotGoOnSaysWhy() {
    test::ScopedAppDir dir;
    QFile blocker(QString::fromStdString(dir.file("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
      std::vector<std::string> arguments;
      int exit_code;
      QString mentions;
    } cases[] = {
        {{"--app-dir"}, 2, QStringLiteral("--app-dir")},
        {{"--app-dir", dir.file("file") + "/app"}, 1, QString::fromStdString(dir.file("file"))},
    };
    for (const auto& c : cases) {
      // Cleared per case, so each case's box count starts from zero with one fresh answer queued.
      test::ResetDialogHooks();
      QtPrompter::SetNextAnswer(true);
      AutorunCalls calls;
      ClientStart start(c.arguments, TestSettings(calls));
      QCOMPARE(start.Begin(), std::optional<int>(c.exit_code));
      const auto shown = QtPrompter::ShownPrompts();
      QCOMPARE(shown.size(), std::size_t{1});
      QCOMPARE(shown[0].icon, PromptIcon::Error);
      QVERIFY2(shown[0].text.contains(c.mentions), qPrintable(shown[0].text));
    }
  }

  // raise sends SIGTERM to this very process. The test expects the main window to emit exiting
  // once and report isExiting, so the signal must not end the process outright.
  void terminationSignalEndsInOrder() {
    test::ScopedAppDir dir;
    test::WriteConfigurationWithServers({"10.0.0.5"});
    AutorunCalls calls;
    ClientStart start(AppDirArguments(dir), TestSettings(calls));
    QCOMPARE(start.Begin(), std::nullopt);
    QTRY_VERIFY(start.mainWindow() != nullptr);
    QSignalSpy exiting(start.mainWindow(), &MainWindow::exiting);
    std::raise(SIGTERM);
    QTRY_COMPARE(exiting.count(), 1);
    QVERIFY(start.mainWindow()->isExiting());
  }

  // Runs the built program twice, offscreen, on one folder. The second may only start once the
  // lock file is non-empty, or both could take the lock. It must end normally with 0. The ini
  // value then returning to "0" shows the first instance answered the request. On Unix terminate
  // sends SIGTERM, so a normal exit with 0 proves the orderly end.
  void twoProcessesShareOneWindow() {
    test::ScopedAppDir dir;
    test::WriteConfigurationWithServers({});
    const QString program = QStringLiteral(KRV_UI_PROGRAM);
    const QStringList arguments{QStringLiteral("--app-dir"), QString::fromStdString(dir.path()),
                                QStringLiteral("-platform"), QStringLiteral("offscreen")};
    QProcess first;
    first.start(program, arguments);
    QVERIFY(first.waitForStarted());
    const CIniReader ini(dir.file("KrvSafeClient.ini"));
    // The first instance holds the lock once its pid is in the lock file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(QString::fromStdString(dir.file("KrvSafeUI.lock"))).size() > 0,
                             20000);
    QProcess second;
    second.start(program, arguments);
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The first one saw the request and answered it by showing its window.
    QTRY_COMPARE_WITH_TIMEOUT(ini.GetShowWindow(), std::string("0"), 20000);
    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
  }
};

// QTEST_MAIN supplies main, creating the application object and running each private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ClientStartTest)
#include "client_start_qtest.moc"
