/*
 * Checks the path helpers. The application folder defaults to the test executable's own folder,
 * ends in a slash and can be overridden. The system folder getters give fixed Linux paths.
 * `ExtractFileName` takes what follows the last slash.
 */
#include "foundation/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/files.h"

namespace krv {
namespace {

// `SetAppDir` adds a missing trailing slash, and an empty value goes back to the executable's
// folder.
TEST(AppDirTest, ExecutableFolderUnlessSet) {
  const std::string own = GetAppDir();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), '/');
  EXPECT_TRUE(FileExists(own + "foundation_tests"));
  SetAppDir("/tmp/krv-app");
  EXPECT_EQ(GetAppDir(), "/tmp/krv-app/");
  SetAppDir("/tmp/krv-other/");
  EXPECT_EQ(GetAppDir(), "/tmp/krv-other/");
  SetAppDir("");
  EXPECT_EQ(GetAppDir(), own);
}

TEST(SystemFoldersTest, LinuxCounterparts) {
  EXPECT_EQ(GetSystemDir(), "/etc/");
  EXPECT_EQ(GetWindowsDir(), "/");
  EXPECT_EQ(GetSystemDrive(), "/");
  EXPECT_FALSE(GetOperatorName().empty());
}

// A name of 259 bytes comes back whole, while one of 260 gives empty text.
TEST(ExtractFileNameTest, PartAfterTheLastSeparator) {
  EXPECT_EQ(ExtractFileName("/a/b/c.wav"), "c.wav");
  EXPECT_EQ(ExtractFileName("c.wav"), "c.wav");
  EXPECT_EQ(ExtractFileName("/a/b/"), "");
  EXPECT_EQ(ExtractFileName("/a/" + std::string(259, 'x')), std::string(259, 'x'));
  EXPECT_EQ(ExtractFileName("/a/" + std::string(260, 'x')), "");
}

}  // namespace
}  // namespace krv
