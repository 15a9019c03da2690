/*
 * Checks the sound helpers of the settings dialog. PlaySoundFile checks a file before handing it
 * to a sound output, GetSoundChooserStart picks where the file chooser opens, and
 * AcceptChosenSoundFile filters what the chooser returns. A fake output records what it was handed
 * and can refuse it, and the fixture's prompter records every box shown.
 */
#include "settings/sound_file_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/paths.h"
#include "settings_fixture.h"

namespace krv {
namespace {

using test::ErrorBox;
using test::SettingsTest;

TEST_F(SettingsTest, PlayChecksTheFileAndSaysWhyItWillNotPlay) {
  const std::string wave = MakeWave("ding.wav");
  const std::string mp3 = MakeWave("ding.mp3");
  // A missing file, a folder and a non-wave file are each refused with their own error before the
  // output is used. A file the output rejects was handed over once and gets the format-or-device
  // error.
  struct Case {
    std::string path;
    bool accept;
    bool plays;
    std::size_t handed_to_output;
    std::vector<test::Box> boxes;
  } cases[] = {
      {wave, true, true, 1, {}},
      {temp_.File("none.wav"), true, false, 0, {ErrorBox("wav文件不存在。")}},
      {temp_.File(""), true, false, 0, {ErrorBox("wav文件不存在。")}},
      {mp3, true, false, 0, {ErrorBox("只能播放.wav文件。")}},
      {wave,
       false,
       false,
       1,
       {ErrorBox("无法播放该wav文件：文件格式不正确或没有可用的声音设备。")}},
  };
  for (const auto& c : cases) {
    test::FakeSoundOutput output;
    output.accept = c.accept;
    CPlaySound sound(output);
    prompter_.boxes.clear();
    EXPECT_EQ(PlaySoundFile(c.path, sound, prompter_), c.plays) << c.path;
    EXPECT_EQ(prompter_.boxes, c.boxes) << c.path;
    EXPECT_EQ(output.played.size(), c.handed_to_output) << c.path;
  }
}

TEST_F(SettingsTest, ChooserStartsAtTheEditedFileOrTheSystemSound) {
  const std::string wave = MakeWave("ding.wav");
  const std::string system_sound = GetWindowsDir() + "Media/notify.wav";
  // The chooser starts at the entered file only when it names an existing file; a missing,
  // relative or empty entry starts at Media/notify.wav under GetWindowsDir().
  struct Case {
    std::string in_edit, start;
  } cases[] = {
      {wave, wave},
      {temp_.File("none.wav"), system_sound},
      {"ding.wav", system_sound},
      {"", system_sound},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSoundChooserStart(c.in_edit), c.start) << c.in_edit;
}

TEST_F(SettingsTest, OnlyAbsoluteWaveNamesAreTaken) {
  // A choice is taken only as an absolute .wav path in either letter case; anything else is
  // refused with one error box.
  struct Case {
    std::string chosen;
    bool taken;
  } cases[] = {
      {"/usr/share/sounds/ding.wav", true},
      {"/usr/share/sounds/DING.WAV", true},
      {"/usr/share/sounds/ding.ogg", false},
      {"sounds/ding.wav", false},
      {"", false},
  };
  for (const auto& c : cases) {
    prompter_.boxes.clear();
    EXPECT_EQ(AcceptChosenSoundFile(c.chosen, prompter_), c.taken) << c.chosen;
    EXPECT_EQ(prompter_.boxes, c.taken
                                   ? std::vector<test::Box>{}
                                   : std::vector<test::Box>{ErrorBox("请选择“.wav”类型文件。")});
  }
}

}  // namespace
}  // namespace krv
