// The system settings dialog on the offscreen platform: the controls read and show the
// configuration, OK's checks reach the person in their order, autorun lands in the XDG
// autostart folder of the test's own home, and ">" plays through the injected output.
#include <QLineEdit>
#include <QtTest>
#include <cstdlib>
#include <filesystem>

#include "foundation/files.h"
#include "gui/common/file_dialogs.h"
#include "gui/common/gbk_text.h"
#include "gui/common/qt_prompter.h"
#include "gui/settings/settings_dialog.h"
#include "storage/configuration.h"
#include "support/gui_test_support.h"
#include "support/wave_bytes.h"
#include "system/autorun.h"

namespace krv::gui {
namespace {

QString Q(std::string_view gbk) {
  return FromGbk(gbk);
}

class FakeSoundOutput : public SoundOutput {
 public:
  void Stop() override {}
  bool PlayAsync(const std::string& path) override {
    played.push_back(path);
    return device;
  }
  std::vector<std::string> played;
  bool device = true;  // false: no audio device takes the sound
};

constexpr char kAutorunLine[] = "\"/opt/krv/KrvSafeUI\" /auto";

}  // namespace

class SettingsDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(app_dir_.isValid());
    // The runner gives the suite a home of its own; the entry must land inside it.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    QVERIFY(config_home != nullptr && home != nullptr &&
            std::string(config_home).starts_with(home));
    wave_ = app_dir_.file("ding.wav");
    WriteTextFile(wave_, krv::test::MakeWaveBytes(8), false, false);
  }

  void init() {
    QVERIFY(WriteDefaultConfiguration());
    SetAutorun("0");
    SetRequestRate("5");
    SetOpenPass("secret");
    SetShowTray("0");
    SetPlaySound("1");
    SetSoundPath(wave_);
    QVERIFY(SaveConfiguration());
    SetAutorunIn(GetAutostartDir(), "", false);
  }

  void cleanup() { test::ResetDialogHooks(); }

  void opensWithTheConfiguration() {
    SettingsDialog dialog(sound_, nullptr, kAutorunLine);
    QVERIFY(dialog.periodButton(2)->isChecked());
    QVERIFY(!dialog.autorunBox()->isChecked());
    QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("secret"));
    QCOMPARE(dialog.passwordAgainEdit()->text(), QStringLiteral("secret"));
    QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog.popupBox()->isChecked());
    QVERIFY(dialog.soundBox()->isChecked());
    QCOMPARE(dialog.soundPathEdit()->text(), QString::fromStdString(wave_));
  }

  // Each refusal shows its box and keeps the dialog open with nothing stored.
  void okRefusesInItsOrder() {
    const struct {
      const char* password;
      const char* again;
      std::string sound_path;
      bool sound;
      PromptIcon icon;
      const char* text;
    } cases[] = {
        {"a b", "a b", wave_, true, PromptIcon::Error, "密码中不要含有空格或< >等特殊字符。"},
        {"ab", "ab", "/x/<y>.wav", true, PromptIcon::Error, "声音文件路径不能含有特殊字符。"},
        {"ab", "cd", wave_, true, PromptIcon::Error, "两次密码输入不一致，请检查密码。"},
        {"abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQRSTU", wave_, true, PromptIcon::Error,
         "密码输入太长很难记住，请不要超过20个字符。"},
        {"ab", "AB", "/nowhere/x.wav", true, PromptIcon::Warning,
         "播放提示音的文件“/nowhere/x.wav”不存在。"},
        {"ab", "AB", "ding.wav", true, PromptIcon::Warning, "播放提示音的文件“ding.wav”不存在。"},
    };
    for (const auto& c : cases) {
      test::ResetDialogHooks();
      SettingsDialog dialog(sound_, nullptr, kAutorunLine);
      dialog.show();
      dialog.passwordEdit()->setText(Q(c.password));
      dialog.passwordAgainEdit()->setText(Q(c.again));
      dialog.soundPathEdit()->setText(QString::fromStdString(c.sound_path));
      dialog.soundBox()->setChecked(c.sound);
      QtPrompter::SetNextAnswer(true);
      QCOMPARE(dialog.pressOk(), SettingsOutcome::kRefused);
      const std::vector<ShownPrompt> shown = QtPrompter::ShownPrompts();
      QCOMPARE(shown.size(), std::size_t{1});
      QCOMPARE(shown[0].caption, QStringLiteral("Korvan·Tesmo"));
      QCOMPARE(shown[0].icon, c.icon);
      QCOMPARE(shown[0].text, Q(c.text));
      QVERIFY(dialog.isVisible());
      QVERIFY(LoadConfiguration());
      QCOMPARE(GetOpenPass(), std::string("secret"));
    }
  }

  // OK stores every value, writes the autostart entry into the test's config home,
  // saves, says so and closes; OK with autorun off removes the entry again.
  void okSavesAndSetsAutorun() {
    SettingsDialog dialog(sound_, nullptr, kAutorunLine);
    dialog.show();
    dialog.periodButton(1)->setChecked(true);
    dialog.autorunBox()->setChecked(true);
    dialog.passwordEdit()->setText(QStringLiteral("MiXed"));
    dialog.passwordAgainEdit()->setText(QStringLiteral("mixED"));
    dialog.popupBox()->setChecked(true);
    dialog.soundBox()->setChecked(false);
    dialog.soundPathEdit()->setText(QStringLiteral("not-a-wave"));  // sound off: no check
    QtPrompter::SetNextAnswer(true);
    QCOMPARE(dialog.pressOk(), SettingsOutcome::kSaved);
    QCOMPARE(QtPrompter::ShownPrompts().back().text, Q("保存成功！"));
    QVERIFY(!dialog.isVisible());

    QVERIFY(LoadConfiguration());
    QCOMPARE(GetRequestRate(), std::string("3"));
    QCOMPARE(GetAutorun(), std::string("1"));
    QCOMPARE(GetOpenPass(), std::string("mixed"));
    QCOMPARE(GetShowTray(), std::string("1"));
    QCOMPARE(GetPlaySound(), std::string("0"));
    const std::string entry = GetAutostartDir() + "vuzuru.desktop";
    std::string text;
    QVERIFY(ReadTextFile(entry, text));
    QVERIFY2(text.find("/opt/krv/KrvSafeUI") != std::string::npos, text.c_str());

    SettingsDialog again(sound_, nullptr, kAutorunLine);
    QVERIFY(again.autorunBox()->isChecked());
    again.autorunBox()->setChecked(false);
    QtPrompter::SetNextAnswer(true);
    QCOMPARE(again.pressOk(), SettingsOutcome::kSaved);
    QVERIFY(!FileExists(entry));
  }

  // ">" plays the edit's file on the output it was given; without a device the person
  // learns that it can't be played, and the button is usable again either way.
  void playWithAndWithoutADevice() {
    for (const bool device : {true, false}) {
      test::ResetDialogHooks();
      FakeSoundOutput sound;
      sound.device = device;
      SettingsDialog dialog(sound, nullptr, kAutorunLine);
      QtPrompter::SetNextAnswer(true);
      QTest::mouseClick(dialog.playButton(), Qt::LeftButton);
      QCOMPARE(sound.played, std::vector<std::string>{wave_});
      QCOMPARE(QtPrompter::ShownPrompts().empty(), device);
      QVERIFY(dialog.playButton()->isEnabled());
    }
    SettingsDialog dialog(sound_, nullptr, kAutorunLine);
    dialog.soundPathEdit()->setText(QStringLiteral("/nowhere/x.wav"));
    QtPrompter::SetNextAnswer(true);
    dialog.playSound();
    QCOMPARE(QtPrompter::ShownPrompts().back().text, Q("wav文件不存在。"));
  }

  // "...": a chosen ".wav" goes into the edit, anything else is refused.
  void chooseTakesOnlyWaveFiles() {
    SettingsDialog dialog(sound_, nullptr, kAutorunLine);
    const std::string other = app_dir_.file("other.txt");
    WriteTextFile(other, "x", false, false);
    SetNextFileName(QString::fromStdString(other));
    QtPrompter::SetNextAnswer(true);
    dialog.chooseSoundFile();
    QCOMPARE(QtPrompter::ShownPrompts().back().text, Q("请选择“.wav”类型文件。"));
    QCOMPARE(dialog.soundPathEdit()->text(), QString::fromStdString(wave_));

    const std::string chosen = app_dir_.file("chosen.wav");
    SetNextFileName(QString::fromStdString(chosen));
    dialog.chooseSoundFile();
    QCOMPARE(dialog.soundPathEdit()->text(), QString::fromStdString(chosen));
  }

 private:
  test::ScopedAppDir app_dir_;
  std::string wave_;
  FakeSoundOutput sound_;
};

}  // namespace krv::gui

QTEST_MAIN(krv::gui::SettingsDialogTest)
#include "settings_dialog_qtest.moc"
