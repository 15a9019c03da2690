/*
 * Tests the autostart entry writer inside a temporary config folder. MakeAutorunCommandLine quotes
 * an executable path and appends "/auto". SetAutorunIn writes or replaces a desktop entry file
 * when enabling and removes it when disabling, and refuses command lines that could add lines. The
 * last test checks how GetAutostartDir picks its folder from the environment.
 */
#include "system/autorun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/files.h"
#include "support/test_support.h"

namespace krv {
namespace {

class AutorunTest : public test::TempDirTest {
 protected:
  // The folder does not exist yet; enabling must create it.
  std::string folder_ = temp_.File("config/autostart");
  std::string entry_ = folder_ + "/vuzuru.desktop";
};

TEST_F(AutorunTest, EnableWritesTheEntryWithTheCommandLine) {
  const std::string command = MakeAutorunCommandLine("/opt/krv/KrvSafeUI");
  EXPECT_EQ(command, "\"/opt/krv/KrvSafeUI\" /auto");
  ASSERT_TRUE(SetAutorunIn(folder_, command, true));
  const std::string entry = test::ReadRawFile(entry_);
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/krv/KrvSafeUI\" /auto\n"), std::string::npos);

  // Enabling again replaces the entry.
  ASSERT_TRUE(SetAutorunIn(folder_, MakeAutorunCommandLine("/usr/bin/krv"), true));
  EXPECT_NE(test::ReadRawFile(entry_).find("\nExec=\"/usr/bin/krv\" /auto\n"), std::string::npos);
}

TEST_F(AutorunTest, EmptyCommandLineStandsForThisExecutable) {
  // An empty command line makes the entry's Exec line the quoted path of the running executable,
  // with no "/auto".
  ASSERT_TRUE(SetAutorunIn(folder_, "", true));
  const std::string executable = GetExecutablePath();
  ASSERT_FALSE(executable.empty());
  EXPECT_NE(test::ReadRawFile(entry_).find("\nExec=\"" + executable + "\"\n"), std::string::npos);
}

TEST_F(AutorunTest, ExecQuotingFollowsTheDesktopEntryRules) {
  EXPECT_EQ(MakeAutorunCommandLine("/a b/\"x\"$`\\%"),
            "\"/a b/\\\\\"x\\\\\"\\\\$\\\\`\\\\\\\\%%\" /auto");
}

TEST_F(AutorunTest, CommandLineWithALineBreakIsRefused) {
  // A line break would add a second Exec key to the entry, so the write is refused and no file
  // appears.
  EXPECT_FALSE(SetAutorunIn(folder_, "\"/bin/true\"\nExec=/bin/evil", true));
  EXPECT_FALSE(FileExists(entry_));
}

TEST_F(AutorunTest, DisableRemovesTheEntryAndReportsAnAbsentOne) {
  ASSERT_TRUE(SetAutorunIn(folder_, MakeAutorunCommandLine("/opt/krv/KrvSafeUI"), true));
  EXPECT_TRUE(SetAutorunIn(folder_, "", false));
  EXPECT_FALSE(FileExists(entry_));
  // Disabling when no entry exists reports false.
  EXPECT_FALSE(SetAutorunIn(folder_, "", false));
}

TEST_F(AutorunTest, EnableFailsWhereTheFolderCannotBeMade) {
  // A plain file where a folder must be created makes enabling fail.
  test::WriteRawFile(temp_.File("blocker"), "a file, not a folder");
  EXPECT_FALSE(SetAutorunIn(temp_.File("blocker/autostart"), "\"/bin/true\" /auto", true));
}

TEST(AutostartDirTest, FollowsXdgConfigHomeThenHome) {
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  // Copies the value, because a later setenv may invalidate the pointer getenv returned.
  const std::string saved = saved_config != nullptr ? saved_config : "";
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-config", 1);
  EXPECT_EQ(GetAutostartDir(), "/tmp/xdg-config/autostart/");
  // A relative XDG_CONFIG_HOME is ignored and the folder falls back to .config/autostart under the
  // home folder.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  const std::string fallback = GetAutostartDir();
  EXPECT_TRUE(fallback.ends_with("/.config/autostart/")) << fallback;
  // Restores the variable as it was, or removes it, so other tests see the original environment.
  if (saved_config != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace krv
