// The sound output on a real sound server: a private PulseAudio daemon with a null sink,
// whose monitor is recorded, so the test hears what the client plays. Skipped where
// PulseAudio is not installed.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <string>

#include "gui/notify/qt_sound_output.h"
#include "support/gui_test_support.h"
#include "system/play_sound.h"

using namespace krv;
using namespace krv::gui;

namespace {

constexpr int kRate = 22050;
constexpr int kWaitMs = 15000;
// Louder than any noise of the null sink, far below the sounds played.
constexpr int kHeard = 3000;

QByteArray ToneWave(int seconds, double frequency) {
  const quint32 samples = kRate * seconds;
  QByteArray data(static_cast<qsizetype>(samples) * 2, '\0');
  for (quint32 i = 0; i < samples; ++i) {
    const auto value = static_cast<qint16>(12000 * std::sin(2 * M_PI * frequency * i / kRate));
    qToLittleEndian(value, data.data() + 2 * i);
  }
  QByteArray out("RIFF");
  auto put32 = [&out](quint32 v) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
  };
  auto put16 = [&out](quint16 v) {
    char bytes[2];
    qToLittleEndian(v, bytes);
    out.append(bytes, 2);
  };
  put32(36 + static_cast<quint32>(data.size()));
  out += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(static_cast<quint32>(data.size()));
  return out + data;
}

}  // namespace

class SoundTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString recorder = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (daemon.isEmpty() || recorder.isEmpty()) QSKIP("PulseAudio is not installed");
    // The runner gives every suite its own XDG_RUNTIME_DIR: the daemon's socket lives
    // there, unseen by any other sound server of the machine.
    server_.start(daemon, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
                           QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                           QStringLiteral("--load=module-native-protocol-unix")});
    QVERIFY(server_.waitForStarted());
    recorder_.setProgram(recorder);
    recorder_.setArguments({QStringLiteral("-d"), QStringLiteral("nullsink.monitor"),
                            QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=22050"), QStringLiteral("--channels=1"),
                            QStringLiteral("--latency-msec=20")});
    connect(&recorder_, &QProcess::readyReadStandardOutput, this,
            [this] { recorded_ += recorder_.readAllStandardOutput(); });
    // The recorder connects once the daemon listens.
    for (int i = 0; i < 100 && recorder_.state() != QProcess::Running; ++i) {
      recorder_.start();
      if (!recorder_.waitForStarted() || recorder_.waitForFinished(300)) QTest::qWait(100);
    }
    QCOMPARE(recorder_.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(QtSoundOutput::hasAudioOutput(), kWaitMs);
  }

  void cleanupTestCase() {
    recorder_.terminate();
    recorder_.waitForFinished(5000);
    server_.terminate();
    server_.waitForFinished(5000);
  }

  void theOwnSoundIsHeard() {
    QtSoundOutput output;
    const qsizetype mark = recorded_.size();
    QVERIFY(output.PlayOwnSound());
    QTRY_VERIFY_WITH_TIMEOUT(PeakSince(mark) > kHeard, kWaitMs);
  }

  void aNewSoundStopsTheOneStillPlaying() {
    test::ScopedAppDir app_dir;
    const std::string tone = app_dir.file("minute.wav");
    const std::string chime = app_dir.file("chime.wav");
    QFile tone_file(QString::fromStdString(tone));
    QVERIFY(tone_file.open(QIODevice::WriteOnly));
    tone_file.write(ToneWave(60, 440));
    tone_file.close();
    QVERIFY(QFile::copy(QStringLiteral(":/krv/notify.wav"), QString::fromStdString(chime)));

    QtSoundOutput output;
    CPlaySound player(output);
    const qsizetype mark = recorded_.size();
    QCOMPARE(player.Play(tone), CPlaySound::kPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(PeakSince(mark) > kHeard, kWaitMs);
    QCOMPARE(player.Play(chime), CPlaySound::kPlaying);
    // The minute-long tone would go on; silence after the short chime shows it stopped.
    QTRY_VERIFY_WITH_TIMEOUT(TailIsSilent(), kWaitMs);
  }

 private:
  int PeakSince(qsizetype mark) const {
    int peak = 0;
    for (qsizetype i = mark & ~qsizetype{1}; i + 1 < recorded_.size(); i += 2) {
      const int value = qFromLittleEndian<qint16>(recorded_.constData() + i);
      peak = std::max(peak, std::abs(value));
    }
    return peak;
  }
  // The last 300 ms of the recording.
  bool TailIsSilent() const {
    const qsizetype window = kRate * 2 * 3 / 10;
    return recorded_.size() > window && PeakSince(recorded_.size() - window) < kHeard / 10;
  }

  QProcess server_;
  QProcess recorder_;
  QByteArray recorded_;
};

QTEST_MAIN(SoundTest)
#include "sound_qtest.moc"
