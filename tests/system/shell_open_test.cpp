/*
 * Tests the shell-open helpers against a fake runner that records each argv and whether it was
 * waited for. Texts go to xdg-open as a single argument, after checks for empty texts, leading
 * dashes and existing paths. ShowInExplorer selects a file through a waited dbus-send call and
 * falls back to opening the folder. The error messages for missing paths are checked too.
 */
#include "system/shell_open.h"

#include <gtest/gtest.h>

#include "fake_program_runner.h"
#include "foundation/files.h"
#include "support/test_support.h"

namespace krv {
namespace {

class ShellOpenTest : public test::TempDirTest {
 protected:
  // temp_.path() ends with "/"; the folder itself without it.
  std::string Folder() const { return temp_.path().substr(0, temp_.path().size() - 1); }
  test::FakeProgramRunner runner_;
};

// The whole text is one argv element, so the spaces and ';' reach xdg-open unchanged. It is
// started, not waited for.
TEST_F(ShellOpenTest, OpenWithShellHandsTheTextToXdgOpen) {
  EXPECT_TRUE(OpenWithShell("https://www.example.com/a b?x=1;rm -rf /", runner_));
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_EQ(runner_.calls[0].argv,
            (TextList{"xdg-open", "https://www.example.com/a b?x=1;rm -rf /"}));
  EXPECT_FALSE(runner_.calls[0].waited);
}

// An empty text or one starting with '-' makes no call at all. When the start itself fails, false
// is returned.
TEST_F(ShellOpenTest, OpenWithShellRefusesEmptyTextsAndOptions) {
  EXPECT_FALSE(OpenWithShell("", runner_));
  EXPECT_FALSE(OpenWithShell("--help", runner_));
  EXPECT_TRUE(runner_.calls.empty());
  runner_.start_result = false;
  EXPECT_FALSE(OpenWithShell("http://www.example.com/", runner_));
}

// Surrounding spaces are trimmed, and the absolute path keeps the '-' name from looking like an
// option. Missing files and folders make no call.
TEST_F(ShellOpenTest, OpenInNotepadOpensOnlyExistingFiles) {
  const std::string file = temp_.File("-today.log");
  test::WriteRawFile(file, "line\n");
  EXPECT_TRUE(OpenInNotepad("  " + file + " ", runner_));
  EXPECT_FALSE(OpenInNotepad(temp_.File("missing.log"), runner_));
  EXPECT_FALSE(OpenInNotepad(temp_.path(), runner_));
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_EQ(runner_.calls[0].argv, (TextList{"xdg-open", file}));
}

// std::nullopt means no message to show. The folder is opened without its trailing '/'.
TEST_F(ShellOpenTest, ShowInExplorerOpensAFolder) {
  EXPECT_EQ(ShowInExplorer(temp_.path(), runner_), std::nullopt);
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_EQ(runner_.calls[0].argv, (TextList{"xdg-open", Folder()}));
}

// The call is waited for so its exit status can decide the fallback. A space in the name also
// travels encoded, as %20.
TEST_F(ShellOpenTest, ShowInExplorerSelectsAFileThroughTheFileManagerService) {
  const std::string file = temp_.File("a,b 1.log");
  test::WriteRawFile(file, "x");
  EXPECT_EQ(ShowInExplorer(file, runner_), std::nullopt);
  ASSERT_EQ(runner_.calls.size(), 1u);
  const TextList& argv = runner_.calls[0].argv;
  ASSERT_EQ(argv.size(), 10u);
  EXPECT_EQ(argv[0], "dbus-send");
  EXPECT_EQ(argv[4], "--dest=org.freedesktop.FileManager1");
  EXPECT_EQ(argv[7], "org.freedesktop.FileManager1.ShowItems");
  // The comma would split dbus-send's array; it travels percent-encoded.
  EXPECT_EQ(argv[8], "array:string:file://" + Folder() + "/a%2Cb%201.log");
  EXPECT_TRUE(runner_.calls[0].waited);
}

// Exit status 1 from dbus-send leads to a second call that opens the containing folder.
TEST_F(ShellOpenTest, ShowInExplorerFallsBackToTheFolderWithoutAFileManagerService) {
  const std::string file = temp_.File("today.log");
  test::WriteRawFile(file, "x");
  runner_.exit_status = [](const TextList&) { return 1; };
  EXPECT_EQ(ShowInExplorer(file, runner_), std::nullopt);
  ASSERT_EQ(runner_.calls.size(), 2u);
  EXPECT_EQ(runner_.calls[1].argv, (TextList{"xdg-open", Folder()}));
}

// The message shows the path with its leading space trimmed. A blank path returns no message and
// makes no call.
TEST_F(ShellOpenTest, ShowInExplorerOfAMissingPathReturnsTheError) {
  const std::string missing = temp_.File("gone.log");
  const auto message = ShowInExplorer(" " + missing, runner_);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->text, "路径[" + missing + "]不存在，打开失败！");
  EXPECT_EQ(message->icon, MessageIcon::Error);
  EXPECT_EQ(message->caption, "Korvan");
  EXPECT_TRUE(runner_.calls.empty());
  EXPECT_EQ(ShowInExplorer("  ", runner_), std::nullopt);
}

// With neither file present an error message comes back. With only hosts.ics present, that file is
// opened. Once hosts exists it is preferred.
TEST_F(ShellOpenTest, HostsFileFallsBackToIcsThenReportsTheMissingFile) {
  const std::string hosts = temp_.File("hosts");
  const auto missing = OpenHostsInNotepad(hosts, runner_);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->text, "无法找到文件：" + hosts);
  EXPECT_EQ(missing->icon, MessageIcon::Error);

  test::WriteRawFile(hosts + ".ics", "127.0.0.1 localhost\n");
  EXPECT_EQ(OpenHostsInNotepad(hosts, runner_), std::nullopt);
  test::WriteRawFile(hosts, "127.0.0.1 localhost\n");
  EXPECT_EQ(OpenHostsInNotepad(hosts, runner_), std::nullopt);
  ASSERT_EQ(runner_.calls.size(), 2u);
  EXPECT_EQ(runner_.calls[0].argv, (TextList{"xdg-open", hosts + ".ics"}));
  EXPECT_EQ(runner_.calls[1].argv, (TextList{"xdg-open", hosts}));
}

TEST_F(ShellOpenTest, LinkTextsOpenAsWebAddressesOrFilesAsWritten) {
  const std::string file = temp_.File("ReadMe.TXT");
  test::WriteRawFile(file, "x");
  // The scheme is recognised without regard to case, and the text is passed on unchanged.
  EXPECT_TRUE(OpenLinkText("HTTPS://www.Example.com/Help", runner_));
  EXPECT_TRUE(OpenLinkText(file, runner_));
  ASSERT_EQ(runner_.calls.size(), 2u);
  EXPECT_EQ(runner_.calls[0].argv, (TextList{"xdg-open", "HTTPS://www.Example.com/Help"}));
  EXPECT_EQ(runner_.calls[1].argv, (TextList{"xdg-open", file}));
}

}  // namespace
}  // namespace krv
