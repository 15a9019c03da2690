/*
 * Drives SettingsSession::PressOk end to end against a real configuration file, autostart entry
 * and change log. A session is opened with the command line that autostart should run, and its
 * opened() form is edited and passed to PressOk with the fixture's recording prompter. Each test
 * then reads the outcome, the boxes shown, the lines logged and the stored text. Together the
 * cases fix the order of PressOk's steps. The character and password checks run before anything is
 * applied, the tray, password and sound flags are applied and logged next, the sound file is
 * checked after that, and the file is saved last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_session.h"
#include "settings_fixture.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

using test::ErrorBox;
using test::InfoBox;
using test::WarningBox;

class SettingsOkTest : public test::SettingsTest {
 protected:
  // Each test starts from autorun off, sound off and a valid wave file, already saved, so a
  // refused press can be compared with the file as it was. wave_ is initialised before this body
  // runs, since members are built ahead of the constructor body.
  SettingsOkTest() {
    SetAutorun("0");
    SetPlaySound("0");
    SetSoundPath(wave_);
    EXPECT_TRUE(SaveConfiguration());
  }

  std::string wave_ = MakeWave("ding.wav");
};

TEST_F(SettingsOkTest, RefusedEntriesStoreNothing) {
  // The first failing check wins and shows one error box. Password characters come before sound
  // path characters (third case), which come before the matching check (sixth case). The last case
  // passes the matching check because case is ignored, and then fails on length.
  struct Case {
    std::string password, again, sound_path;
    test::Box box;
  } cases[] = {
      {"a b", "a b", wave_, ErrorBox("密码中不要含有空格或< >等特殊字符。")},
      {"ab", "a|||b", wave_, ErrorBox("密码中不要含有空格或< >等特殊字符。")},
      {"a<b", "a<b", "/x/<y>.wav", ErrorBox("密码中不要含有空格或< >等特殊字符。")},
      {"ab", "ab", "/x/<y>.wav", ErrorBox("声音文件路径不能含有特殊字符。")},
      {"ab", "ab", "/x/y.wav\n<a>", ErrorBox("声音文件路径不能含有特殊字符。")},
      {"ab", "cd", "/x/|||.wav", ErrorBox("声音文件路径不能含有特殊字符。")},
      {"ab", "cd", wave_, ErrorBox("两次密码输入不一致，请检查密码。")},
      {std::string(21, 'x'), std::string(21, 'X'), wave_,
       ErrorBox("密码输入太长很难记住，请不要超过20个字符。")},
  };
  for (const auto& c : cases) {
    const std::string before = GetConfigurationText();
    // The quoted argument is the command line written into the autostart entry when autorun is on.
    SettingsSession session("\"/opt/krv/KrvSafeUI\" /auto");
    SettingsForm entered = session.opened();
    entered.autorun = true;
    entered.popup = false;
    entered.period_index = 2;
    entered.password = c.password;
    entered.password_again = c.again;
    entered.sound_path = c.sound_path;
    prompter_.boxes.clear();
    EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kRefused);
    EXPECT_EQ(prompter_.boxes, std::vector<test::Box>{c.box}) << c.password << " " << c.sound_path;
    EXPECT_EQ(GetConfigurationText(), before);
  }
  // Autorun was switched on in every case, yet no refused press wrote an autostart entry or a log
  // line.
  EXPECT_TRUE(LoggedChanges().empty());
  EXPECT_FALSE(FileExists(AutostartEntry()));
}

TEST_F(SettingsOkTest, EveryChangeIsStoredLoggedAndSaved) {
  SettingsSession session("\"/opt/krv/KrvSafeUI\" /auto");
  const std::string other = MakeWave("other.WAV");
  SettingsForm entered = session.opened();
  entered.period_index = 1;
  entered.autorun = true;
  entered.password = "MiXed";
  entered.password_again = "mixED";
  entered.popup = false;
  entered.sound = true;
  entered.sound_path = other;

  // Index 1 stores requestrate "3". The password is stored in lower case after the two entries
  // matched ignoring case. The autostart entry's Exec line is the session's command line
  // unchanged.
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
  EXPECT_EQ(prompter_.boxes, std::vector<test::Box>{InfoBox("保存成功！")});
  // Only the tray, password, sound and sound-file changes are logged, in that order; the new rate
  // and autorun value are stored without a log line.
  EXPECT_EQ(LoggedChanges(),
            (std::vector<std::string>{"关闭托盘显示", "修改软件UI管理密码.", "开启播放声音",
                                      "修改声音文件为：" + other}));
  const std::string stored = StoredText();
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"requestrate", "3"},
                                                        {"autorun", "1"},
                                                        {"openpass", "mixed"},
                                                        {"showtray", "0"},
                                                        {"playsound", "1"},
                                                        {"soundpath", other}}) {
    EXPECT_EQ(GetTagValue(stored, "<" + key + ">", "</" + key + ">"), value) << key;
  }
  EXPECT_NE(test::ReadRawFile(AutostartEntry()).find("\nExec=\"/opt/krv/KrvSafeUI\" /auto\n"),
            std::string::npos);
}

TEST_F(SettingsOkTest, ABindingSavedElsewhereMeanwhileSurvivesOk) {
  SettingsSession session("\"/opt/krv/KrvSafeUI\" /auto");
  const std::string opened_text = GetConfigurationText();
  // Another process binds a server while the dialog is open; this one still holds the
  // text it loaded.
  ASSERT_EQ(ModifyConfiguration([](std::string& text) {
              return AddServerRecordTo(text, MakeNewServerRecord("10.0.0.9", 822, "u", "p"));
            }),
            ConfigurationChange::kSaved);
  // Putting the opened text back in memory leaves this process holding a copy without the new
  // server record, as if the dialog had been opened before the other save.
  SetConfigurationText(opened_text);
  SettingsForm entered = session.opened();
  entered.period_index = 2;

  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
  const std::string stored = StoredText();
  // The record survives, so PressOk does not just write back the text it held; the rate from index
  // 2 is "5".
  EXPECT_NE(stored.find("<ip>10.0.0.9</ip>"), std::string::npos);
  EXPECT_EQ(GetTagValue(stored, "<requestrate>", "</requestrate>"), "5");
}

TEST_F(SettingsOkTest, OkWithoutChangesLogsNothingAndStillSaves) {
  // Rate "7" is set only in memory and has no index, so the form opens at index 0, and saving it
  // unchanged stores "1".
  SetRequestRate("7");
  SettingsSession session("\"/opt/krv/KrvSafeUI\" /auto");
  // With the configuration file deleted, OK still writes a new one, and an unchanged form logs
  // nothing.
  ASSERT_TRUE(std::filesystem::remove(GetConfigurationPath()));
  EXPECT_EQ(session.PressOk(session.opened(), prompter_), SettingsOutcome::kSaved);
  EXPECT_EQ(prompter_.boxes, std::vector<test::Box>{InfoBox("保存成功！")});
  EXPECT_TRUE(LoggedChanges().empty());
  EXPECT_EQ(GetTagValue(StoredText(), "<requestrate>", "</requestrate>"), "1");
}

TEST_F(SettingsOkTest, AnEmptyPasswordRemovesTheStoredOne) {
  SetOpenPass("old");
  SettingsSession session;
  SettingsForm entered = session.opened();
  ASSERT_EQ(entered.password, "old");
  // Two cleared entries are a valid matching pair, so the stored password is removed and the
  // change is logged.
  entered.password.clear();
  entered.password_again.clear();
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
  EXPECT_EQ(GetOpenPass(), "");
  EXPECT_EQ(LoggedChanges(), std::vector<std::string>{"修改软件UI管理密码."});
}

TEST_F(SettingsOkTest, SoundFileIsCheckedOnlyWhileTheSoundIsOn) {
  const std::string mp3 = MakeWave("tune.mp3");
  const std::string missing = temp_.File("none.wav");
  const std::string missing_text = "播放提示音的文件“" + missing + "”不存在。";
  const std::string wav_only = "播放提示音只允许“.wav”类型的文件。";
  // With the sound on, each bad path refuses the press with one warning. A missing file, an empty
  // path, a folder and a relative name all give the missing text with the path quoted; the working
  // directory is not the temporary folder here. An existing non-wave file gives the wave-only
  // text. With the sound off no check runs and the entered path is not stored, so the stored path
  // stays wave_.
  struct Case {
    bool sound;
    std::string path;
    SettingsOutcome outcome;
    std::vector<test::Box> boxes;
    std::string stored_path;
  } cases[] = {
      {true, missing, SettingsOutcome::kRefused, {WarningBox(missing_text)}, wave_},
      {true, "", SettingsOutcome::kRefused, {WarningBox("播放提示音的文件“”不存在。")}, wave_},
      {true,
       temp_.File(""),
       SettingsOutcome::kRefused,
       {WarningBox("播放提示音的文件“" + temp_.File("") + "”不存在。")},
       wave_},
      {true, mp3, SettingsOutcome::kRefused, {WarningBox(wav_only)}, wave_},
      {true,
       "ding.wav",
       SettingsOutcome::kRefused,
       {WarningBox("播放提示音的文件“ding.wav”不存在。")},
       wave_},
      {false, missing, SettingsOutcome::kSaved, {InfoBox("保存成功！")}, wave_},
      {false, mp3, SettingsOutcome::kSaved, {InfoBox("保存成功！")}, wave_},
      {true, wave_, SettingsOutcome::kSaved, {InfoBox("保存成功！")}, wave_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetPlaySound("0");
    SetSoundPath(wave_);
    ASSERT_TRUE(SaveConfiguration());
    SettingsSession session;
    SettingsForm entered = session.opened();
    entered.sound = c.sound;
    entered.sound_path = c.path;
    entered.popup = false;
    prompter_.boxes.clear();
    EXPECT_EQ(session.PressOk(entered, prompter_), c.outcome);
    EXPECT_EQ(prompter_.boxes, c.boxes);
    EXPECT_EQ(GetSoundPath(), c.stored_path);
    // A stop leaves the values of the earlier steps in memory, but not in the file.
    EXPECT_EQ(GetShowTray(), "0");
    const std::string stored_tray = GetTagValue(StoredText(), "<showtray>", "</showtray>");
    EXPECT_EQ(stored_tray, c.outcome == SettingsOutcome::kSaved ? "0" : "1");
    // Showing the tray again and saving restores the start state, so the next case's stored
    // showtray tells whether its press reached the save.
    SetShowTray("1");
    ASSERT_TRUE(SaveConfiguration());
  }
}

TEST_F(SettingsOkTest, EachChangeIsLoggedOnceOverRepeatedPresses) {
  SettingsSession session;
  SettingsForm entered = session.opened();
  entered.popup = false;
  entered.password = "a b";
  entered.password_again = "a b";
  // Refused by the character check, which runs before anything is applied, so nothing is logged.
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kRefused);
  EXPECT_TRUE(LoggedChanges().empty());

  entered.password = entered.password_again = "";
  entered.sound = true;
  entered.sound_path = temp_.File("none.wav");
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kRefused);
  // Refused only at the sound file check, which comes after the tray and sound flags were applied
  // and logged.
  EXPECT_EQ(LoggedChanges(), (std::vector<std::string>{"关闭托盘显示", "开启播放声音"}));

  entered.sound_path = wave_;
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
  // Changes are compared with the values already applied, so the later successful presses do not
  // log the tray and sound changes again, and the unchanged sound path logs nothing.
  EXPECT_EQ(LoggedChanges(), (std::vector<std::string>{"关闭托盘显示", "开启播放声音"}));
}

TEST_F(SettingsOkTest, AutorunIsSetOnEveryPressAndAFailedChangeIsReported) {
  // Autorun entry written, removed, and written again, each by its own OK.
  for (const bool on : {true, false, true}) {
    SettingsSession session("\"/opt/krv/KrvSafeUI\" /auto");
    SettingsForm entered = session.opened();
    entered.autorun = on;
    EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
    // The autostart entry exists exactly when autorun was entered on, and the stored flag follows
    // it.
    EXPECT_EQ(FileExists(AutostartEntry()), on);
    EXPECT_EQ(GetAutorun(), on ? "1" : "0");
  }
  // Pressed again unchanged, the entry is written again.
  ASSERT_TRUE(std::filesystem::remove(AutostartEntry()));
  // The entry is written on every press with autorun on, not only when the flag changes, and an
  // unchanged press logs nothing.
  SettingsSession unchanged("\"/opt/krv/KrvSafeUI\" /auto");
  EXPECT_EQ(unchanged.PressOk(unchanged.opened(), prompter_), SettingsOutcome::kSaved);
  EXPECT_TRUE(FileExists(AutostartEntry()));
  EXPECT_TRUE(LoggedChanges().empty());

  // Where no entry can be written: a warning and a log line only for a change, and the
  // settings are saved all the same.
  test::WriteRawFile(temp_.File("blocked"), "a file, not a folder");
  // XDG_CONFIG_HOME now names a plain file, so no autostart entry can be made or removed under it.
  test::ScopedEnv blocked("XDG_CONFIG_HOME", temp_.File("blocked"));
  // A failure warns and logs only when the entered value differs from the stored one; the third
  // case keeps autorun on and fails silently. In every case the press still saves and the stored
  // flag takes the entered value.
  struct Case {
    std::string stored;
    bool entered;
    std::vector<test::Box> boxes;
    std::vector<std::string> logged;
  } cases[] = {
      {"0",
       true,
       {WarningBox("设置为开机自动启动失败！"), InfoBox("保存成功！")},
       {"设置为开机自动启动失败."}},
      {"1",
       false,
       {WarningBox("取消开启自动启动失败！"), InfoBox("保存成功！")},
       {"取消开启自动启动失败."}},
      {"1", true, {InfoBox("保存成功！")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SetAutorun(c.stored);
    // Deleting today's system log first keeps the earlier cases' lines out of this case's check.
    std::filesystem::remove(GetLogDir() + "sys" + GetDateText() + ".log");
    SettingsSession session("\"/opt/krv/KrvSafeUI\" /auto");
    SettingsForm entered = session.opened();
    entered.autorun = c.entered;
    prompter_.boxes.clear();
    EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaved);
    EXPECT_EQ(prompter_.boxes, c.boxes);
    EXPECT_EQ(LoggedChanges(), c.logged);
    EXPECT_EQ(GetAutorun(), c.entered ? "1" : "0");
  }
}

TEST_F(SettingsOkTest, AFailedSaveIsReportedNotPraised) {
  ASSERT_TRUE(std::filesystem::remove(GetConfigurationPath()));
  // A folder in the configuration file's place makes the save fail, and the error box takes the
  // place of the success box.
  ASSERT_TRUE(CreateFolder(GetConfigurationPath()));
  SettingsSession session;
  SettingsForm entered = session.opened();
  entered.period_index = 2;
  EXPECT_EQ(session.PressOk(entered, prompter_), SettingsOutcome::kSaveFailed);
  EXPECT_EQ(prompter_.boxes, std::vector<test::Box>{ErrorBox(std::string(kSettingsUnsavedText))});
  EXPECT_EQ(GetRequestRate(), "5");
}

}  // namespace
}  // namespace krv
