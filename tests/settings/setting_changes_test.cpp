/*
 * Tests the setting-change functions one at a time against the fixture's temporary configuration.
 * For each case it checks the outcome, the message boxes shown, the lines added to today's
 * operation log and the value stored in the configuration file. The constructor saves a baseline
 * with autorun and sound off and a real wave file as the sound path, and every case starts again
 * from that baseline.
 */
#include "settings/setting_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings_fixture.h"

namespace krv {
namespace {

using test::ErrorBox;
using test::InfoBox;
using test::WarningBox;

class SettingChangesTest : public test::SettingsTest {
 protected:
  SettingChangesTest() {
    SetAutorun("0");
    SetPlaySound("0");
    SetSoundPath(wave_);
    EXPECT_TRUE(SaveConfiguration());
  }
  // Members are initialised before the constructor body runs, so SetSoundPath receives an existing
  // wave file.
  std::string wave_ = MakeWave("ding.wav");
};

TEST_F(SettingChangesTest, EachSettingOnItsOwnWithTheTextsAndLinesOfTheWindow) {
  const std::string other = MakeWave("other.wav");
  const std::string command = "\"/opt/krv/KrvSafeUI\" /auto";
  // key names the tag read back from the file, and stored is its value after the call, refused or
  // not. For example, "NeU" and "neu" are accepted and stored as "neu", while "sound missing" logs
  // turning the sound on yet leaves playsound at "0".
  struct Case {
    std::string name;
    std::function<SettingsOutcome(Prompter&)> change;
    SettingsOutcome outcome;
    std::vector<test::Box> boxes;
    std::vector<std::string> logged;
    std::string key, stored;
  } cases[] = {
      {"period 3",
       [](Prompter& p) { return ChangeScanPeriod("3", p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {},
       "requestrate",
       "3"},
      {"period 2",
       [](Prompter& p) { return ChangeScanPeriod("2", p); },
       SettingsOutcome::kRefused,
       {ErrorBox("检测周期只能是1、3或5分钟。")},
       {},
       "requestrate",
       "1"},
      {"popup off",
       [](Prompter& p) { return ChangePopup(false, p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {"关闭托盘显示"},
       "showtray",
       "0"},
      {"popup on",
       [](Prompter& p) { return ChangePopup(true, p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {},
       "showtray",
       "1"},
      {"password",
       [](Prompter& p) { return ChangeOpenPassword("NeU", "neu", p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {"修改软件UI管理密码."},
       "openpass",
       "neu"},
      {"password mismatch",
       [](Prompter& p) { return ChangeOpenPassword("neu", "alt", p); },
       SettingsOutcome::kRefused,
       {ErrorBox("两次密码输入不一致，请检查密码。")},
       {},
       "openpass",
       ""},
      {"password blank",
       [](Prompter& p) { return ChangeOpenPassword("n u", "n u", p); },
       SettingsOutcome::kRefused,
       {ErrorBox("密码中不要含有空格或< >等特殊字符。")},
       {},
       "openpass",
       ""},
      {"sound on",
       [](Prompter& p) { return ChangeSound(true, "", p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {"开启播放声音"},
       "playsound",
       "1"},
      {"sound file",
       [&other](Prompter& p) { return ChangeSound(false, other, p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {"修改声音文件为：" + other},
       "soundpath",
       other},
      {"sound missing",
       [this](Prompter& p) { return ChangeSound(true, temp_.File("none.wav"), p); },
       SettingsOutcome::kRefused,
       {WarningBox("播放提示音的文件“" + temp_.File("none.wav") + "”不存在。")},
       {"开启播放声音"},
       "playsound",
       "0"},
      {"sound path |||",
       [](Prompter& p) { return ChangeSound(false, "/a|||b.wav", p); },
       SettingsOutcome::kRefused,
       {ErrorBox("声音文件路径不能含有特殊字符。")},
       {},
       "soundpath",
       wave_},
      {"autorun on",
       [&command](Prompter& p) { return ChangeAutorun(true, command, p); },
       SettingsOutcome::kSaved,
       {InfoBox("保存成功！")},
       {},
       "autorun",
       "1"},
  };
  const std::string before = GetConfigurationText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restoring and saving the baseline, then deleting today's log, keeps each case free of the
    // ones before it.
    SetConfigurationText(before);
    ASSERT_TRUE(SaveConfiguration());
    std::filesystem::remove(GetLogDir() + "sys" + GetDateText() + ".log");
    prompter_.boxes.clear();
    EXPECT_EQ(c.change(prompter_), c.outcome);
    EXPECT_EQ(prompter_.boxes, c.boxes);
    EXPECT_EQ(LoggedChanges(), c.logged);
    const std::string stored = StoredText();
    // StoredText reloads the file, so a change kept only in memory fails this check.
    EXPECT_EQ(GetTagValue(stored, "<" + c.key + ">", "</" + c.key + ">"), c.stored);
  }
  // After the loop, the autostart entry written by the autorun case carries the given command as
  // its Exec line.
  EXPECT_NE(test::ReadRawFile(AutostartEntry()).find("\nExec=" + command + "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace krv
