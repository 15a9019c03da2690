// The pop-up (lines, slide, close timer, buttons), the notification tick over the
// settings, the sound output's checks, the tray without a tray host, the about box and
// the version check against a loopback update service. Offscreen.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "gui/common/qt_prompter.h"
#include "gui/monitor/main_window.h"
#include "gui/monitor/notification_hookup.h"
#include "gui/notify/about_dialog.h"
#include "gui/notify/notice_popup.h"
#include "gui/notify/notification_area.h"
#include "gui/notify/notification_presenter.h"
#include "gui/notify/qt_sound_output.h"
#include "gui/notify/tray_icon.h"
#include "gui/notify/version_check.h"
#include "gui/settings/settings_dialog.h"
#include "monitor/popup_geometry.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "support/gui_test_support.h"
#include "system/play_sound.h"

using namespace krv;
using namespace krv::gui;

namespace {

// Records each argument list it is handed instead of running anything: RunAndWait reports exit
// code 0 and Start reports success, so tests can read the opened address from the last element of
// an entry in started.
class RecordingRunner : public ProgramRunner {
 public:
  int RunAndWait(const TextList& argv) override {
    started.push_back(argv);
    return 0;
  }
  bool Start(const TextList& argv) override {
    started.push_back(argv);
    return true;
  }
  std::vector<TextList> started;
};

// An update service on loopback that answers every request with one reply, after a
// pause so that the window is seen to go on meanwhile.
class UpdateService : public QObject {
 public:
  // Listens on loopback with a port the system picks; every connection's reads are appended to the
  // one request_ buffer, and a reply is sent only after that buffer holds the blank line that ends
  // the HTTP headers.
  explicit UpdateService(QByteArray body) : body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        request_ += socket->readAll();
        // A request can arrive over several reads, so nothing is answered until the header
        // terminator "\r\n\r\n" has been seen.
        if (!request_.contains("\r\n\r\n")) return;
        // The 200 ms timer has the socket as its context, so the reply is dropped if the socket is
        // gone before it fires.
        QTimer::singleShot(200, socket, [this, socket] {
          // Content-Length and "Connection: close" tell the client where the body ends;
          // disconnectFromHost then closes once the written bytes are flushed.
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) +
                        "\r\nConnection: close\r\n\r\n" + body_);
          socket->disconnectFromHost();
        });
      });
    });
  }
  // Joins loopback with the port that listen() bound, which is what the version check is pointed
  // at through update_host.
  std::string host() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }
  QByteArray request() const { return request_; }

 private:
  QTcpServer server_;
  QByteArray body_;
  QByteArray request_;
};

// Reads the application's own notification sound from the Qt resource; an empty array comes back
// if the resource can't be opened, which the wave test catches with its "RIFF" check.
QByteArray WaveBytes() {
  QFile own(QStringLiteral(":/krv/notify.wav"));
  return own.open(QIODevice::ReadOnly) ? own.readAll() : QByteArray();
}

// QVERIFY inside this void helper only leaves the helper and marks the test failed; the calling
// test function keeps running.
void WriteFile(const std::string& path, const QByteArray& bytes) {
  QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The expected resting frame of the pop-up, computed from the primary screen's available geometry
// through the same slide-frame function with the full step count.
ScreenRect FinalPopupFrame() {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  return PopupSlideFrame({work.x(), work.y(), work.width(), work.height()}, NoticePopup::kFullWidth,
                         PopupStepHeight(NoticePopup::kFullHeight), kPopupSlideSteps);
}

QRect ToQRect(const ScreenRect& r) {
  return {r.left, r.top, r.width, r.height};
}

// Counts CRLF-terminated lines of system.log, and returns 0 when the log doesn't exist, so "1"
// means exactly one entry was written.
int SystemLogLines() {
  QFile log(QFile::decodeName(QByteArray::fromStdString(GetLogDir() + "system.log")));
  if (!log.open(QIODevice::ReadOnly)) return 0;
  return static_cast<int>(log.readAll().count("\r\n"));
}

}  // namespace

class NotifyTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { test::ResetDialogHooks(); }

  void popupShowsFourNumberedPlainLinesWithTheWholeTextAsTooltip() {
    NoticePopup popup;
    const std::string long_text = std::string(60, 'a') + "中文";
    // Five notices, but only four labels are expected: the fifth is not shown.
    popup.ShowNotices({"<b>管理页面</b>", long_text, "三", "四", "五"});
    const std::vector<QLabel*> lines = popup.lineLabels();
    QCOMPARE(lines.size(), std::size_t{4});
    // The markup stays literal text, while the tooltip carries it HTML-escaped and without the
    // "1、" number prefix.
    QCOMPARE(lines[0]->text(), QStringLiteral(u"1、<b>管理页面</b>"));
    QCOMPARE(lines[0]->textFormat(), Qt::PlainText);
    QVERIFY(lines[0]->toolTip().contains(QStringLiteral(u"&lt;b&gt;管理页面")));
    QVERIFY(!lines[0]->toolTip().contains(QStringLiteral(u"1、")));
    // The 60 ASCII letters stay visible and ".." is appended in place of the Chinese tail, which
    // only the tooltip keeps.
    QCOMPARE(lines[1]->text(), QStringLiteral(u"2、") + QString(60, u'a') + QStringLiteral(".."));
    QVERIFY(lines[1]->toolTip().contains(QStringLiteral(u"中文")));
    QCOMPARE(lines[3]->text(), QStringLiteral(u"4、四"));
    QCOMPARE(lines[2]->geometry(), ToQRect(PopupLineRect(2, NoticePopup::kFullWidth)));

    // A new showing replaces the lines.
    popup.ShowNotices({"only"});
    QCOMPARE(popup.lineLabels().size(), std::size_t{1});
    // Counting every QLabel child, not only lineLabels(), shows that the old labels are removed
    // rather than merely hidden.
    QCOMPARE(popup.findChildren<QLabel*>().size(), qsizetype{1});
  }

  void popupSlidesUpIntoTheCornerOfTheWorkAreaAsAToolWindowOnTop() {
    NoticePopup popup;
    QVERIFY(popup.windowFlags().testFlag(Qt::Tool));
    QVERIFY(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(popup.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    // The spy is attached before ShowNotices so that every slide step's timeout is counted,
    // including the first.
    QSignalSpy steps(&popup.slideTimer(), &QTimer::timeout);
    popup.ShowNotices({"one"});
    QVERIFY(popup.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!popup.slideTimer().isActive(), 10000);
    QCOMPARE(steps.count(), kPopupSlideSteps);
    QCOMPARE(popup.geometry(), ToQRect(FinalPopupFrame()));
  }

  void popupHidesTwentySecondsAfterItsLastChange() {
    NoticePopup popup;
    popup.ShowNotices({"one"});
    QCOMPARE(popup.closeTimer().interval(), kPopupCloseMs);
    QVERIFY(popup.closeTimer().isActive());
    QVERIFY(popup.closeTimer().isSingleShot());
    // Each slide step is a change: the close timer only runs out after the last one.
    popup.closeTimer().setInterval(60);
    popup.ShowNotices({"two"});
    // The pop-up must be hidden only once it has reached its final frame with the slide timer
    // stopped, which shows the close timer didn't expire mid-slide.
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 10000);
    QVERIFY(!popup.slideTimer().isActive());
    QCOMPARE(popup.geometry(), ToQRect(FinalPopupFrame()));
  }

  void popupButtons() {
    NoticePopup popup;
    QSignalSpy more(&popup, &NoticePopup::moreRequested);
    popup.ShowNotices({"one"});
    // The buttons are clicked only after the slide has ended, so their positions are final.
    QTRY_VERIFY_WITH_TIMEOUT(!popup.slideTimer().isActive(), 10000);
    QCOMPARE(popup.moreButton().text(), QStringLiteral(u"更多>>"));
    QTest::mouseClick(&popup.moreButton(), Qt::LeftButton);
    QCOMPARE(more.count(), 1);
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.closeButton().text(), QStringLiteral("X"));
    QTest::mouseClick(&popup.closeButton(), Qt::LeftButton);
    QVERIFY(!popup.isVisible());
  }

  // show_tray decides the pop-up and play_sound the sound; a path starting with "C:" is kept as is
  // and expects the application's own sound source, a relative name is placed in the test's
  // folder, and a non-.wav file expects no sound at all.
  void theSettingsDecideBetweenPopupAndSound_data() {
    QTest::addColumn<QByteArray>("show_tray");
    QTest::addColumn<QByteArray>("play_sound");
    QTest::addColumn<QByteArray>("sound_path");
    QTest::addColumn<bool>("popup_shown");
    QTest::addColumn<QUrl>("sound");
    const QUrl own = QtSoundOutput::OwnSoundSource();
    QTest::newRow("both, own sound") << QByteArray("1") << QByteArray("1")
                                     << QByteArray("C:\\Windows\\Media\\notify.wav") << true << own;
    QTest::newRow("sound only") << QByteArray("0") << QByteArray("1")
                                << QByteArray("C:\\Windows\\Media\\notify.wav") << false << own;
    QTest::newRow("pop-up only") << QByteArray("1") << QByteArray("0")
                                 << QByteArray("C:\\Windows\\Media\\notify.wav") << true << QUrl();
    QTest::newRow("a file of the administrator's")
        << QByteArray("1") << QByteArray("1") << QByteArray("ding.wav") << true
        << QUrl(QStringLiteral("file:ding.wav"));
    QTest::newRow("not a wave file")
        << QByteArray("1") << QByteArray("1") << QByteArray("ding.mp3") << true << QUrl();
  }
  void theSettingsDecideBetweenPopupAndSound() {
    QFETCH(QByteArray, show_tray);
    QFETCH(QByteArray, play_sound);
    QFETCH(QByteArray, sound_path);
    QFETCH(bool, popup_shown);
    QFETCH(QUrl, sound);
    test::ScopedAppDir app_dir;
    WriteFile(app_dir.file("ding.wav"), WaveBytes());
    WriteFile(app_dir.file("ding.mp3"), WaveBytes());
    std::string path = sound_path.toStdString();
    // Relative names become absolute paths inside this row's ScopedAppDir, where both files were
    // just written with wave content.
    if (!path.starts_with("C:")) path = app_dir.file(path);
    SetConfigurationText("<showtray>" + show_tray.toStdString() + "</showtray><playsound>" +
                         play_sound.toStdString() + "</playsound><soundpath>" + path +
                         "</soundpath>");
    NoticePopup popup;
    QtSoundOutput output;
    NotificationPresenter presenter([&popup]() -> NoticePopup& { return popup; }, output);
    presenter.Present({"one"});
    QCOMPARE(popup.isVisible(), popup_shown);
    // Without an audio device nothing reaches the output, and the system log gets exactly one line
    // only in rows where a sound was due.
    if (!output.hasAudioOutput()) {
      // Silent, and said once in the system log when a sound was due.
      QCOMPARE(output.lastSource(), QUrl());
      QCOMPARE(SystemLogLines(), sound.isEmpty() ? 0 : 1);
      return;
    }
    // The row holds only "file:ding.wav"; the expected URL is rebuilt from the absolute path the
    // configuration actually received.
    if (sound.scheme() == QStringLiteral("file")) {
      sound = QUrl::fromLocalFile(QString::fromStdString(path));
    }
    QCOMPARE(output.lastSource(), sound);
  }

  // Content decides kRefused (200 bytes of 'x' aren't a RIFF file), the name decides kNotWave
  // (wave bytes under ".wav.sh"), and a missing file gives kFileMissing; none of these reach the
  // output.
  void onlySaneWaveFilesReachTheSoundOutput() {
    test::ScopedAppDir app_dir;
    const QByteArray wave = WaveBytes();
    QVERIFY(wave.startsWith("RIFF"));
    WriteFile(app_dir.file("text.wav"), QByteArray(200, 'x'));
    WriteFile(app_dir.file("ding.wav.sh"), wave);
    WriteFile(app_dir.file("ding.wav"), wave);
    QtSoundOutput output;
    CPlaySound player(output);
    QCOMPARE(player.Play(app_dir.file("text.wav")), CPlaySound::kRefused);
    QCOMPARE(player.Play(app_dir.file("ding.wav.sh")), CPlaySound::kNotWave);
    QCOMPARE(player.Play(app_dir.file("missing.wav")), CPlaySound::kFileMissing);
    QCOMPARE(output.lastSource(), QUrl());
    // With a device each play is kPlaying; without one it is kRefused, and the three plays
    // together add one log line, not three.
    const int expected = output.hasAudioOutput() ? CPlaySound::kPlaying : CPlaySound::kRefused;
    // Played three times in a row: no wait, and without a device one log line only.
    for (int i = 0; i < 3; ++i) QCOMPARE(player.Play(app_dir.file("ding.wav")), expected);
    if (output.hasAudioOutput()) {
      QCOMPARE(output.lastSource(),
               QUrl::fromLocalFile(QString::fromStdString(app_dir.file("ding.wav"))));
    } else {
      QCOMPARE(SystemLogLines(), 1);
    }
  }

  void withoutATrayHostTheWindowIsNeverHiddenIntoIt() {
    // The test depends on the offscreen platform offering no system tray.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    TrayIcon tray(QApplication::windowIcon());
    QSignalSpy availability(&tray, &TrayIcon::availabilityChanged);
    tray.Start();
    QVERIFY(!tray.isAdded());
    QVERIFY(!tray.canHideToTray());
    tray.RequestRunningNote();
    QSignalSpy ticks(&tray.tickTimer(), &QTimer::timeout);
    // Fires the tray's retry tick two more times than kTrayIconTries, waiting for each timeout in
    // turn, to show that passing the try limit still adds no icon and emits no availability
    // change.
    for (int i = 0; i < kTrayIconTries + 2; ++i) {
      tray.tickTimer().start(0);
      QTRY_COMPARE(ticks.count(), i + 1);
    }
    QVERIFY(!tray.isAdded());
    QCOMPARE(availability.count(), 0);
  }

  void aboutBoxShowsTheVersionAndOpensTheAboutPage() {
    RecordingRunner runner;
    MakerServices services;
    services.web_host = "www.example.test";
    AboutDialog about(services, runner);
    QCOMPARE(about.windowTitle(), QStringLiteral(u"关于 Korvan·Tesmo"));
    QCOMPARE(about.versionLabel().text(), QStringLiteral(u"Korvan·Tesmo 4.0.0 版"));
    about.show();
    QTest::mouseClick(&about.link(), Qt::LeftButton);
    QCOMPARE(runner.started.size(), std::size_t{1});
    // The about page address is built from web_host with the fixed path "/security/gaoji.html".
    QCOMPARE(runner.started[0].back(), std::string("http://www.example.test/security/gaoji.html"));
    QTest::mouseClick(&about.okButton(), Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());
  }

  void versionCheck_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("answer_yes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("opened");
    // In these rows answer_yes is the reply given to the prompt, and only a yes to a newer version
    // should open the update address.
    QTest::newRow("up to date") << QByteArray("<KRVVersion>4.0.0</KRVVersion>") << false
                                << QStringLiteral(u"当前版本:4.0.0 已经是最新版本，无需升级。")
                                << QByteArray();
    QTest::newRow("newer, seen")
        << QByteArray(
               "<KRVVersion>4.0.1</KRVVersion><KRVUpdateUrl>https://u.test/new"
               "</KRVUpdateUrl><KRVUpdateAbout>a<br>b</KRVUpdateAbout>")
        << true << QStringLiteral(u"发现新版本:4.0.1\n\n 升级描述:\n a\nb\n\n是否查看新的版本？")
        << QByteArray("https://u.test/new");
    QTest::newRow("newer, not seen")
        << QByteArray(
               "<KRVVersion>4.1</KRVVersion><KRVUpdateUrl>https://u.test/new"
               "</KRVUpdateUrl>")
        << false << QStringLiteral(u"发现新版本:4.1\n\n 升级描述:\n \n\n是否查看新的版本？")
        << QByteArray();
    // A reply of just "4" is treated as no usable version, so nothing is shown.
    QTest::newRow("no version") << QByteArray("<KRVVersion>4</KRVVersion>") << false << QString()
                                << QByteArray();
  }
  void versionCheck() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, answer_yes);
    QFETCH(QString, shown);
    QFETCH(QByteArray, opened);
    UpdateService service(reply);
    MakerServices services;
    services.update_host = service.host();
    services.web_host = "www.example.test";
    QtPrompter prompter;
    RecordingRunner runner;
    VersionCheck check(prompter, runner);
    QSignalSpy finished(&check, &VersionCheck::finished);
    // The answer is queued before Start because the prompt appears only when the reply arrives,
    // after the service's 200 ms pause.
    QtPrompter::SetNextAnswer(answer_yes);
    check.Start(services);
    // The window goes on while the service thinks; a second click changes nothing.
    QVERIFY(check.isRunning());
    // A Start while a check is still running must neither prompt nor start a second request; the
    // finished spy then expects exactly one completion.
    check.Start(services);
    QVERIFY(QtPrompter::ShownPrompts().empty());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The request line carries the running version in the "flag" query parameter.
    QVERIFY(service.request().startsWith("GET /tsm/version.asp?flag=vuzuru_4.0.0 "));
    const std::vector<ShownPrompt> prompts = QtPrompter::ShownPrompts();
    if (shown.isEmpty()) {
      QVERIFY(prompts.empty());
    } else {
      QCOMPARE(prompts.size(), std::size_t{1});
      QCOMPARE(prompts[0].caption, QStringLiteral(u"Korvan·Tesmo"));
      QCOMPARE(prompts[0].text, shown);
    }
    QCOMPARE(runner.started.empty(), opened.isEmpty());
    if (!opened.isEmpty()) QCOMPARE(QByteArray::fromStdString(runner.started[0].back()), opened);
    QVERIFY(!check.isRunning());
  }

  void theMainWindowDrivesTheNotificationArea() {
    test::ScopedAppDir app_dir;
    SetConfigurationText("<showtray>1</showtray><playsound>0</playsound>");
    MainWindowOptions options;
    // start_scan is off so the window drives only the notification area, with no scan worker.
    options.start_scan = false;
    MainWindow window(options);
    AttachNotifications(window);
    auto* area = window.findChild<NotificationArea*>();
    QVERIFY(area != nullptr);
    // The settings dialog's ">" plays on the notifications' own output.
    QCOMPARE(&SoundOutputForSettings(), static_cast<SoundOutput*>(&area->soundOutput()));

    emit window.notificationsArrived({"one", "two"});
    QVERIFY(area->popup().isVisible());
    QCOMPARE(area->popup().lineLabels().size(), std::size_t{2});

    emit window.aboutRequested();
    QPointer<AboutDialog> about = area->aboutDialog();
    QVERIFY(about != nullptr && about->isVisible());
    // A second request while the box is open reuses the same dialog instead of making another.
    emit window.aboutRequested();
    QCOMPARE(area->aboutDialog(), about.data());
    about->close();
    // Closing destroys the dialog, which the guarded pointer sees as it becomes null.
    QTRY_VERIFY(about.isNull());

    emit window.hiddenToTray();
    QVERIFY(area->trayIcon().runningNoteRequested());

    emit area->trayIcon().commandTriggered(TrayCommand::OpenWindow);
    QVERIFY(window.showRequestInterval().has_value());

    // Exiting hides the pop-up and stops the tray's retry timer.
    emit window.exiting();
    QVERIFY(!area->popup().isVisible());
    QVERIFY(!area->trayIcon().tickTimer().isActive());
  }

  void aVersionCheckOfAClosedWindowIsDropped() {
    UpdateService service("<KRVVersion>4.0.0</KRVVersion>");
    MakerServices services;
    services.update_host = service.host();
    QtPrompter prompter;
    RecordingRunner runner;
    auto check = std::make_unique<VersionCheck>(prompter, runner);
    check->Start(services);
    // The check is destroyed before the service's 200 ms reply; waiting 500 ms lets the reply
    // arrive, and no prompt may appear for the dropped check.
    check.reset();
    QTest::qWait(500);
    QVERIFY(QtPrompter::ShownPrompts().empty());
  }
};

QTEST_MAIN(NotifyTest)
#include "notify_qtest.moc"
