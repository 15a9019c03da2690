// What the window client decides at its start and around its main window, without
// windows: the open password, the command line, one instance per app folder, the show
// request, the first start, the exit question and the main window's own rules.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "monitor/exit_question.h"
#include "monitor/first_start.h"
#include "monitor/main_window_rules.h"
#include "monitor/open_password.h"
#include "monitor/show_request.h"
#include "monitor/single_instance.h"
#include "monitor/start_options.h"
#include "storage/configuration.h"
#include "support/test_support.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

// One prompt as the recording prompter saw it. Yes/no questions are stored with the Question icon,
// so both kinds of prompt land in one ordered list.
struct ShownPrompt {
  std::string caption;
  PromptIcon icon;
  std::string text;
};

// Records every prompt and answers questions from a queue instead of showing anything.
class RecordingPrompter : public Prompter {
 public:
  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override {
    shown.push_back({std::string(caption), icon, std::string(text)});
  }
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    shown.push_back({std::string(caption), PromptIcon::Question, std::string(text)});
    // Answers are taken from the front. Once the queue is empty every question is answered no, so
    // a test that queues nothing gets the cautious answer.
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return yes;
  }
  std::deque<bool> answers;
  std::vector<ShownPrompt> shown;
};

// Each case runs a fresh gate through its entries in order. Two wrong tries give kWrong and the
// third gives kLastWrong. A stored password containing an angle bracket gives kLocked on every
// try, even the matching one.
TEST(OpenPasswordGateTest, ThreeTriesExactComparisonAndNoEntryWithAngleBrackets) {
  using V = OpenPasswordVerdict;
  const struct {
    const char* stored;
    std::vector<std::string> entries;
    std::vector<V> verdicts;
  } cases[] = {
      {"secret", {"secret"}, {V::kAccepted}},
      {"secret", {"x", "y", "secret"}, {V::kWrong, V::kWrong, V::kAccepted}},
      {"secret", {"x", "y", "z"}, {V::kWrong, V::kWrong, V::kLastWrong}},
      // Stored in lower case by the settings; the comparison stays exact.
      {"secret", {"SECRET"}, {V::kWrong}},
      {"secret", {"secret "}, {V::kWrong}},
      {"密码", {"密码"}, {V::kAccepted}},
      {"a<b", {"a<b", "x"}, {V::kLocked, V::kLocked}},
      {"a>b", {"a>b"}, {V::kLocked}},
  };
  for (const auto& c : cases) {
    OpenPasswordGate gate(c.stored);
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(gate.Check(c.entries[i]), c.verdicts[i]) << c.stored << " try " << i;
    }
  }
  // Only an empty stored value counts as unset; a single blank already is a password.
  EXPECT_FALSE(IsOpenPasswordSet(""));
  EXPECT_TRUE(IsOpenPasswordSet(" "));
}

// The autostart switch matches only as a whole argument, in any case, so "/autox" or a path
// containing "/auto" does not enable it. --app-dir takes its folder from the next argument or
// after "=", and a missing or empty folder sets the error. Unknown arguments such as -style pass
// without error.
TEST(StartOptionsTest, AutoIsAnArgumentOfItsOwnAndAppDirTakesTheNext) {
  const struct {
    std::vector<std::string> arguments;
    bool auto_start;
    const char* app_dir;
    bool error;
  } cases[] = {
      {{}, false, "", false},
      {{"/auto"}, true, "", false},
      {{"/AUTO"}, true, "", false},
      {{"--app-dir", "/tmp/a b"}, false, "/tmp/a b", false},
      {{"--app-dir=/srv/k", "/auto"}, true, "/srv/k", false},
      // A folder whose path holds "/auto" is no autostart.
      {{"--app-dir", "/home/x/autosave"}, false, "/home/x/autosave", false},
      {{"/autox"}, false, "", false},
      {{"--app-dir"}, false, "", true},
      {{"--app-dir="}, false, "", true},
      {{"-style", "fusion"}, false, "", false},
  };
  for (const auto& c : cases) {
    const StartOptions options = ParseStartOptions(c.arguments);
    const std::string where = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(options.auto_start, c.auto_start) << where;
    EXPECT_EQ(options.app_dir, c.app_dir) << where;
    EXPECT_EQ(!options.error.empty(), c.error) << where;
  }
}

class SingleInstanceTest : public test::TempDirTest {};

TEST_F(SingleInstanceTest, OneHolderPerFolderAndALeftOverFileIsTakenOver) {
  const std::string path = GetInstanceLockPath();
  EXPECT_EQ(path, temp_.File("KrvSafeUI.lock"));
  // What a crashed run leaves: the file without anybody holding it.
  test::WriteRawFile(path, "12345\n");
  {
    // A leftover file with a stale number does not stop the first holder. The lock therefore
    // depends on holding the file, not on the file existing or on its content.
    SingleInstanceLock first(path);
    ASSERT_TRUE(first.TryAcquire());
    SingleInstanceLock second(path);
    EXPECT_FALSE(second.TryAcquire());
    // Being refused because another instance holds the lock leaves error() empty, which separates
    // it from the failure in the next test.
    EXPECT_TRUE(second.error().empty()) << "another instance is no error";
    EXPECT_FALSE(second.held());
  }
  // Leaving the scope destroys first, which has to release the lock for this new holder to
  // succeed.
  SingleInstanceLock after(path);
  EXPECT_TRUE(after.TryAcquire());
}

TEST_F(SingleInstanceTest, AnUnusableLockFileIsAnErrorNotAnotherInstance) {
  ASSERT_TRUE(CreateFolder(temp_.File("KrvSafeUI.lock")));
  // The path runs through a folder named like the lock file, so the file cannot be created.
  // TryAcquire then fails with a non-empty error rather than reporting another instance.
  SingleInstanceLock lock(temp_.File("KrvSafeUI.lock/x/y"));
  EXPECT_FALSE(lock.TryAcquire());
  EXPECT_FALSE(lock.error().empty());
}

class ShowRequestTest : public test::TempDirTest {};

// Only a change to "1" is answered. The watcher then writes "0" back, so one request is answered
// once and a later "1" counts as a new request.
TEST_F(ShowRequestTest, ARequestIsAnsweredOnceAndOnlyAfterTheFileChanged) {
  ShowRequestWatcher watcher(GetSettingsIniPath());
  EXPECT_FALSE(watcher.Poll()) << "no file yet";
  CIniReader ini(GetSettingsIniPath());
  ASSERT_TRUE(ini.SetShowWindow("0"));
  EXPECT_FALSE(watcher.Poll());
  ASSERT_TRUE(ini.SetShowWindow("1"));
  EXPECT_TRUE(watcher.Poll());
  EXPECT_EQ(ini.GetShowWindow(), "0") << "answered";
  EXPECT_FALSE(watcher.Poll());
  ASSERT_TRUE(ini.SetShowWindow("1"));
  EXPECT_TRUE(watcher.Poll()) << "a second request";
}

// Fixed poll intervals in milliseconds for each reason; a window closed to the tray is polled
// fastest.
TEST(ShowRequestIntervalTest, OpenedClosedMinimisedAndTray) {
  EXPECT_EQ(GetShowRequestInterval(ShowRequestReason::kWindowOpened), 200);
  EXPECT_EQ(GetShowRequestInterval(ShowRequestReason::kClosedToTray), 100);
  EXPECT_EQ(GetShowRequestInterval(ShowRequestReason::kMinimised), 500);
  EXPECT_EQ(GetShowRequestInterval(ShowRequestReason::kTrayOpen), 500);
}

class FirstStartTest : public test::TempDirTest {
 protected:
  // Each call records the command line offered for autorun and reports whether registering it
  // worked. A fixed program path makes the expected command predictable.
  PrepareOutcome Prepare(bool autorun_works) {
    return PrepareConfiguration(
        prompter_,
        [this, autorun_works](std::string_view command_line) {
          autorun_commands_.emplace_back(command_line);
          return autorun_works;
        },
        "/opt/krv/KrvSafeUI");
  }
  RecordingPrompter prompter_;
  std::vector<std::string> autorun_commands_;
};

// A first start shows exactly one greeting with the error icon and registers the program once,
// with its path quoted and the /auto switch. Afterwards the saved autorun and request rate are
// both "1".
TEST_F(FirstStartTest, GreetsWritesTheDefaultsAndRegistersTheProgramItself) {
  ASSERT_TRUE(IsFirstStart());
  EXPECT_EQ(Prepare(true), PrepareOutcome::kFirstStart);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].caption, "Korvan·Tesmo");
  EXPECT_EQ(prompter_.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompter_.shown[0].text, kFirstStartGreeting);
  ASSERT_EQ(autorun_commands_.size(), 1u);
  EXPECT_EQ(autorun_commands_[0], "\"/opt/krv/KrvSafeUI\" /auto");
  EXPECT_FALSE(IsFirstStart());
  // Emptying the in-memory text before LoadConfiguration makes the checks below read what was
  // saved.
  SetConfigurationText("");
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(GetAutorun(), "1");
  EXPECT_EQ(GetRequestRate(), "1");
}

// A failed registration does not change the outcome: it stays kFirstStart, and autorun is saved as
// "0".
TEST_F(FirstStartTest, AutorunThatCannotBeRegisteredIsStoredOff) {
  EXPECT_EQ(Prepare(false), PrepareOutcome::kFirstStart);
  SetConfigurationText("");
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(GetAutorun(), "0");
}

TEST_F(FirstStartTest, LaterStartsLoadWithoutAWordAndAnUnreadableFileIsReported) {
  ASSERT_EQ(Prepare(true), PrepareOutcome::kFirstStart);
  prompter_.shown.clear();
  // A second call only loads: there is no prompt, and the autorun count staying at 1 shows nothing
  // was registered again.
  EXPECT_EQ(Prepare(true), PrepareOutcome::kLoaded);
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(autorun_commands_.size(), 1u);

  // 64 bytes of 'x' make a configuration file that cannot be read. The result is kLoadFailed with
  // a single error prompt naming the read failure.
  test::WriteRawFile(GetConfigurationPath(), std::string(64, 'x'));
  EXPECT_EQ(Prepare(true), PrepareOutcome::kLoadFailed);
  ASSERT_EQ(prompter_.shown.size(), 1u);
  EXPECT_EQ(prompter_.shown[0].icon, PromptIcon::Error);
  EXPECT_NE(prompter_.shown[0].text.find("配置文件读取失败"), std::string::npos);
}

// The result is exactly the answer given, and each call asks the question once.
TEST(ExitQuestionTest, OnlyYesEnds) {
  for (const bool yes : {true, false}) {
    RecordingPrompter prompter;
    prompter.answers.push_back(yes);
    EXPECT_EQ(ConfirmExit(prompter), yes);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Korvan·Tesmo");
    EXPECT_EQ(prompter.shown[0].text, "确定退出吗？退出后将不能及时获取服务端的通知。");
  }
}

// The title is the fixed name and version followed by the given text. The six list column widths
// end with a zero-width column.
TEST(MainWindowRulesTest, TitleVersionAndColumns) {
  EXPECT_EQ(MakeMainWindowTitle("www.example.cn"), "Korvan·Tesmo V4.0.0 - www.example.cn");
  EXPECT_EQ(MakeVersionLabel(), "V4.0.0");
  EXPECT_EQ(kServerListColumnWidths, (std::array<int, 6>{40, 216, 180, 150, 102, 0}));
}

// An empty cell gives an empty address, and an empty address chooses kNewBinding. Any address,
// with or without a note, targets the selected server.
TEST(MainWindowRulesTest, RowCommandsWithoutASelectionBindANewServer) {
  const struct {
    const char* cell;
    const char* address;
    RowCommandTarget target;
  } cases[] = {
      {"", "", RowCommandTarget::kNewBinding},
      {" 10.0.0.5", "10.0.0.5", RowCommandTarget::kSelectedServer},
      {" 10.0.0.5（生产）", "10.0.0.5", RowCommandTarget::kSelectedServer},
  };
  for (const auto& c : cases) {
    const std::string address = ReadSelectedAddress(c.cell);
    EXPECT_EQ(address, c.address) << c.cell;
    EXPECT_EQ(ChooseRowCommandTarget(address), c.target) << c.cell;
  }
}

// Each shortcut that exists only on Windows yields an information message whose text names the
// tool concerned or the one to use instead.
TEST(MainWindowRulesTest, WindowsOnlyShortcutsSayWhatToUseInstead) {
  const struct {
    WindowsOnlyShortcut shortcut;
    const char* names;
  } cases[] = {{WindowsOnlyShortcut::kIisManager, "IIS"},
               {WindowsOnlyShortcut::kServicesConsole, "systemctl"}};
  for (const auto& c : cases) {
    const UserMessage message = MakeUnavailableShortcutMessage(c.shortcut);
    EXPECT_EQ(message.caption, "Korvan");
    EXPECT_EQ(message.icon, MessageIcon::Information);
    EXPECT_NE(message.text.find(c.names), std::string::npos);
  }
}

}  // namespace
}  // namespace krv
