/*
 * Checks the settings helpers that need no dialog. It covers how stored configuration strings
 * become the form's fields, and the order and wording of the password and sound-path checks. It
 * also covers the lowering of passwords, which touches ASCII letters only, and how a sound file
 * path is judged and warned about. Each form case sets all four flags through the fixture before
 * FillSettingsForm reads them.
 */
#include "settings/settings_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings_fixture.h"

namespace krv {
namespace {

using test::SettingsTest;

TEST_F(SettingsTest, FormIsFilledFromTheConfiguration) {
  // Rates "1", "3" and "5" map to indices 0, 1 and 2, and any other rate, even an empty one, falls
  // back to 0. Autorun and the tray popup are off only for exactly "0". Sound is on only for
  // exactly "1", so " 1" with a leading space stays off.
  struct Case {
    std::string requestrate, autorun, showtray, playsound;
    int period_index;
    bool autorun_on, popup_on, sound_on;
  } cases[] = {
      {"1", "1", "1", "1", 0, true, true, true},   {"3", "0", "0", "0", 1, false, false, false},
      {"5", "", "", "", 2, true, true, false},     {"2", "yes", "2", "2", 0, true, true, false},
      {"", "0", "x", " 1", 0, false, true, false},
  };
  for (const Case& c : cases) {
    SetRequestRate(c.requestrate);
    SetAutorun(c.autorun);
    SetShowTray(c.showtray);
    SetPlaySound(c.playsound);
    // The one stored password fills both password fields, so an unchanged form holds a matching
    // pair.
    SetOpenPass("geheim");
    SetSoundPath("/usr/share/sounds/ding.wav");
    const SettingsForm form = FillSettingsForm();
    SCOPED_TRACE(c.requestrate + "/" + c.autorun + "/" + c.showtray + "/" + c.playsound);
    EXPECT_EQ(form.period_index, c.period_index);
    EXPECT_EQ(form.autorun, c.autorun_on);
    EXPECT_EQ(form.popup, c.popup_on);
    EXPECT_EQ(form.sound, c.sound_on);
    EXPECT_EQ(form.password, "geheim");
    EXPECT_EQ(form.password_again, "geheim");
    EXPECT_EQ(form.sound_path, "/usr/share/sounds/ding.wav");
  }
}

TEST(SettingsChecks, PasswordEntries) {
  const std::string chars = "密码中不要含有空格或< >等特殊字符。";
  const std::string mismatch = "两次密码输入不一致，请检查密码。";
  const std::string too_long = "密码输入太长很难记住，请不要超过20个字符。";
  // Length is counted in bytes: 20 ASCII letters pass and 21 fail, and ten double-byte characters
  // sit exactly at the 20-byte limit. The two entries are compared without regard to ASCII case.
  // Space, "<", ">", CR, LF and the run "|||" are refused in either entry, and an empty pair
  // passes.
  struct Case {
    std::string first, second, expected;
  } cases[] = {
      {"", "", ""},
      {"Secret", "sECRET", ""},
      {std::string(20, 'a'), std::string(20, 'A'), ""},
      {std::string(21, 'a'), std::string(21, 'a'), too_long},
      {"一二三四五六七八九十", "一二三四五六七八九十", ""},  // 20 GBK bytes
      {"一二三四五六七八九十百", "一二三四五六七八九十百", too_long},
      {"abc", "abd", mismatch},
      {"abc", "", mismatch},
      {"a b", "a b", chars},
      {"abc", "a<c", chars},
      {"a>c", "abc", chars},
      {"ab\nc", "ab\nc", chars},
      {"ab\rc", "ab\rc", chars},
      {"a|||b", "a|||b", chars},
      {"亅||", "亅||", ""},   // the "|" ending the double-byte character is no separator
      {"a b", "xyz", chars},  // characters are checked before the entries are compared
  };
  for (const Case& c : cases) {
    std::string error = CheckPasswordCharacters(c.first, c.second);
    // CheckPasswordEntries runs only when the character check returned an empty string, the same
    // order PressOk keeps.
    if (error.empty()) error = CheckPasswordEntries(c.first, c.second);
    EXPECT_EQ(error, c.expected) << c.first << " / " << c.second;
  }
}

TEST(SettingsChecks, PasswordsAreLoweredOnlyInTheirAsciiLetters) {
  // Only the bytes A to Z are lowered and the second byte of a double-byte character is skipped,
  // so the scan steps over character pairs and still lowers an ASCII letter after them, as the
  // third case shows.
  struct Case {
    std::string typed, stored;
  } cases[] = {
      {"AbC9-Z", "abc9-z"},
      {"丄A", "丄a"},  // 0x81 0x41: its second byte looks like "A" and stays
      {"密码X", "密码x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerPassword(c.typed), c.stored) << c.typed;
}

TEST(SettingsChecks, SoundPathCharacters) {
  const std::string refused = "声音文件路径不能含有特殊字符。";
  // "<", ">", CR, LF and "|||" are refused, while spaces, non-ASCII names and an empty path pass
  // this check.
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"/usr/share/sounds/ding.wav", ""},
      {"", ""},
      {"/tmp/a b/通知.wav", ""},
      {"/tmp/<x>.wav", refused},
      {"/tmp/x>.wav", refused},
      {"/tmp/x.wav\n", refused},
      {"/tmp/x\r.wav", refused},
      {"/tmp/|||/x.wav", refused},
      {"/tmp/亅||.wav", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckSoundPathCharacters(c.path), c.expected) << c.path;
}

TEST_F(SettingsTest, SoundFilesAreJudgedByExistenceNameAndFullPath) {
  const std::string wave = MakeWave("ding.wav");
  const std::string upper = MakeWave("DING.WAV");
  const std::string mp3 = MakeWave("ding.mp3");
  const std::string inner = MakeWave("a.wav.bak");
  ASSERT_TRUE(CreateFolder(temp_.File("folder.wav")));
  // The working directory moves into the temporary folder so the relative names below resolve to
  // the file made there. It is put back after the loop so later tests see the old one.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(temp_.path());
  // A path is kUsable only when it names an existing file, not a folder, by an absolute path with
  // ".wav" in either letter case. An empty path, a missing file or a folder is kMissing. An
  // existing file without ".wav", or one named relative to the working directory, is kNotUsable.
  struct Case {
    std::string path;
    SoundFileVerdict expected;
  } cases[] = {
      {wave, SoundFileVerdict::kUsable},
      {upper, SoundFileVerdict::kUsable},
      {inner, SoundFileVerdict::kUsable},  // ".wav" anywhere in the name will do
      {"", SoundFileVerdict::kMissing},
      {temp_.File("none.wav"), SoundFileVerdict::kMissing},
      {temp_.File("folder.wav"), SoundFileVerdict::kMissing},
      {mp3, SoundFileVerdict::kNotUsable},
      {"ding.wav", SoundFileVerdict::kNotUsable},  // exists, but only relative to here
      {"./ding.wav", SoundFileVerdict::kNotUsable},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeSoundFile(c.path), c.expected) << c.path;
  std::filesystem::current_path(before);

  // Only the missing-file warning quotes the path; the not-usable warning is the same for every
  // path.
  EXPECT_EQ(MakeSoundFileWarning(SoundFileVerdict::kMissing, "/x/y.wav"),
            "播放提示音的文件“/x/y.wav”不存在。");
  EXPECT_EQ(MakeSoundFileWarning(SoundFileVerdict::kNotUsable, "/x/y.mp3"),
            "播放提示音只允许“.wav”类型的文件。");
}

}  // namespace
}  // namespace krv
