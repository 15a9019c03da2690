/*
 * Drives the `settings` command through the bound CLI fixture, with XDG_CONFIG_HOME pointed at a
 * folder of the test's own so the autostart entry lands there. One table-driven test runs the set
 * cases in order, and later cases see what earlier ones saved. For each case it checks the exit
 * code, the message (standard output on success, standard error otherwise), the operation log, and
 * the value read back after reloading the file. Another test feeds malformed command lines, which
 * must exit 2 and leave the configuration file byte for byte as it was.
 */
#include <cstdlib>

#include "cli_fixture.h"
#include "foundation/files.h"
#include "system/autorun.h"

namespace krv::test {
namespace {

// The autostart entry goes to $XDG_CONFIG_HOME/autostart: a folder of the test's own.
class SettingsCommandTest : public BoundCliTest {
 protected:
  // The variable is changed before the base SetUp runs, so everything the base fixture does
  // already sees the test's folder. The previous value, or its absence, is kept so TearDown can
  // put it back or unset it.
  void SetUp() override {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    had_config_home_ = saved != nullptr;
    if (had_config_home_) saved_config_home_ = saved;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    BoundCliTest::SetUp();
  }
  void TearDown() override {
    // The base TearDown runs first, while the variable still points at the test's folder, and only
    // then is the environment restored.
    BoundCliTest::TearDown();
    if (had_config_home_) {
      setenv("XDG_CONFIG_HOME", saved_config_home_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  TempDir config_;
  bool had_config_home_ = false;
  std::string saved_config_home_;
};

TEST_F(SettingsCommandTest, EachSettingIsCheckedStoredLoggedAndSavedAsTheWindowDoes) {
  const std::string wave = temp_.File("ding.wav");
  WriteRawFile(wave, "RIFF");
  const std::string autostart = config_.File("autostart/vuzuru.desktop");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string told;    // on standard output when saved, else on standard error
    std::string logged;  // in the operation log
    std::string key;     // the configuration value read back
    std::string expected;
  };
  // The cases depend on their order. The refused period 2 reads back 5 because the case before it
  // saved 5. The refused sound file reads back the default path because no earlier case saved one.
  const Case cases[] = {
      {{"set", "period", "5"}, "", 0, "保存成功！", "", "requestrate", "5"},
      {{"set", "period", "2"}, "", 1, "检测周期只能是1、3或5分钟。", "", "requestrate", "5"},
      {{"set", "popup", "off"}, "", 0, "保存成功！", "关闭托盘显示", "showtray", "0"},
      // Refused before the save: the file keeps the default path.
      {{"set", "sound", "on", "/no/such.wav"},
       "",
       1,
       "播放提示音的文件“/no/such.wav”不存在。",
       "",
       "soundpath",
       "C:\\Windows\\Media\\notify.wav"},
      {{"set", "sound", "on", wave},
       "",
       0,
       "保存成功！",
       "修改声音文件为：" + wave,
       "soundpath",
       wave},
      {{"set", "openpass", "--password-stdin"},
       "a b\n",
       1,
       "密码中不要含有空格或< >等特殊字符。",
       "",
       "openpass",
       ""},
      {{"set", "openpass", "--password-stdin"},
       "Secret\n",
       0,
       "保存成功！",
       "修改软件UI管理密码.",
       "openpass",
       "secret"},
      {{"set", "autorun", "on"}, "", 0, "保存成功！", "", "autorun", "1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"settings"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Every run gets "settings" put in front of the case's words, and the setting's name (args[1])
    // labels any failure.
    EXPECT_EQ(Run(args, c.input), c.code) << c.args[1] << " " << err();
    EXPECT_NE((c.code == 0 ? out() : err()).find(Utf8(c.told)), std::string::npos)
        << c.args[1] << " " << out() << err();
    if (!c.logged.empty()) {
      EXPECT_NE(OperationLog().find(c.logged), std::string::npos) << c.args[1];
    }
    // The file is reloaded so the value checked is the one that was saved, not only the one held
    // in memory.
    ASSERT_TRUE(LoadConfiguration());
    const std::string text = GetConfigurationText();
    EXPECT_EQ(GetTagValue(text, "<" + c.key + ">", "</" + c.key + ">"), c.expected) << c.args[1];
  }
  // The autorun on case left a desktop entry that starts the program with /auto, and turning
  // autorun off removes it again.
  EXPECT_TRUE(FileExists(autostart));
  EXPECT_NE(ReadRawFile(autostart).find("KrvSafeUI\" /auto"), std::string::npos);
  ASSERT_EQ(Run({"settings", "set", "autorun", "off"}), 0) << err();
  EXPECT_FALSE(FileExists(autostart));

  ASSERT_EQ(Run({"settings"}), 0) << err();
  // The listing pads each name to ten columns (for example "period" plus four blanks) and shows
  // the password only as "set".
  EXPECT_EQ(out(), "period    5\nautorun   off\npopup     off\nsound     on " + wave +
                       "\nopenpass  set\n");
  ASSERT_EQ(Run({"settings", "get", "openpass", "--json"}), 0) << err();
  EXPECT_EQ(out(), "{\n  \"openpass\": \"set\"\n}\n");
  // Searching for "ecret" catches both the typed "Secret" and the stored "secret", so the password
  // shows up in no output and no log.
  EXPECT_EQ((out() + err() + OperationLog()).find("ecret"), std::string::npos);
}

// The cases are an unknown verb, an unknown setting, a missing value, a bad switch word, a
// password given as a word, a surplus word, --json on set, and --password-stdin on get.
TEST_F(SettingsCommandTest, BadWordsAreUsageErrorsThatChangeNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"settings", "put", "period"},
      {"settings", "get", "colour"},
      {"settings", "set", "period"},
      {"settings", "set", "popup", "maybe"},
      {"settings", "set", "openpass", "pw"},
      {"settings", "set", "sound", "on", "a", "b"},
      {"settings", "set", "period", "5", "--json"},
      {"settings", "get", "--password-stdin"},
  };
  const std::string before = ReadRawFile(GetConfigurationPath());
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << args[1] << " " << args.back();
    EXPECT_EQ(out(), "");
  }
  EXPECT_EQ(ReadRawFile(GetConfigurationPath()), before);
  // The stray word "pw" from the openpass case must not have turned into a file with content in
  // the test folder.
  EXPECT_EQ(ReadRawFile(temp_.File("pw")), "");
}

}  // namespace
}  // namespace krv::test
