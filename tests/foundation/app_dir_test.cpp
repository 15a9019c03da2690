/*
 * Checks the order in which ChooseAppDir picks its folder: the command line, then the environment,
 * then a writable program folder, then an installed folder that already holds KrvSafeClient.db.
 * After those it uses XDG_DATA_HOME/krvsafe, and when that is not an absolute path,
 * home/.local/share/krvsafe. The chosen folder gains a trailing slash, a created data folder gets
 * mode 0700, and a folder that cannot be made yields an error text with an empty folder. The last
 * test passes real process sources through ReadAppDirSources and restores KRVSAFE_APP_DIR
 * afterwards.
 */
#include "foundation/app_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "foundation/files.h"
#include "support/test_support.h"

namespace krv {
namespace {

class AppDirRuleTest : public test::TempDirTest {
 protected:
  // A folder inside the temporary one, made when make is set.
  std::string Folder(const std::string& name, bool make = true) {
    const std::string path = temp_.File(name);
    if (make) {
      EXPECT_TRUE(CreateFolder(path));
    }
    return path;
  }
};

TEST_F(AppDirRuleTest, EachSourceInItsTurn) {
  const std::string portable = Folder("portable");
  const std::string installed = Folder("installed");
  const std::string installed_with_db = Folder("installed-db");
  // The database file is what marks installed-db as an installed folder that holds a
  // configuration.
  test::WriteRawFile(installed_with_db + "/KrvSafeClient.db", "x");
  // These three are not created; ChooseAppDir must create data/krvsafe itself when it falls back
  // to it.
  const std::string missing = Folder("missing", false);
  const std::string data = Folder("data", false);
  const std::string home = Folder("home", false);

  struct Case {
    std::string what;
    std::string command_line;
    std::string environment;
    std::string executable;
    std::string xdg_data_home;
    std::string expected;
  };
  // "/srv/a" gains a trailing slash, while "/srv/b/" keeps the one it has. The command line wins
  // even when the environment is set.
  const Case cases[] = {
      {"command line first", "/srv/a", "/srv/b", portable, data, "/srv/a/"},
      {"then the environment", "", "/srv/b/", portable, data, "/srv/b/"},
      {"a writable program folder", "", "", portable, data, portable + "/"},
      {"an installed folder holding a configuration", "", "", installed_with_db, data,
       installed_with_db + "/"},
      {"an installed folder is never written beside", "", "", installed, data, data + "/krvsafe/"},
      {"a folder that can't be written", "", "", missing, data, data + "/krvsafe/"},
      {"no XDG_DATA_HOME: the home's", "", "", missing, "", home + "/.local/share/krvsafe/"},
      {"a relative XDG_DATA_HOME is ignored", "", "", missing, "rel/data",
       home + "/.local/share/krvsafe/"},
  };
  for (const Case& c : cases) {
    AppDirSources sources;
    sources.environment_dir = c.environment;
    sources.executable_dir = c.executable;
    // Both installed folders are listed, so only the database file decides between them.
    sources.installed_bin_dirs = {installed, installed_with_db};
    sources.xdg_data_home = c.xdg_data_home;
    sources.home = home;
    const AppDirChoice choice = ChooseAppDir(c.command_line, sources);
    EXPECT_EQ(choice.error, "") << c.what;
    EXPECT_EQ(choice.folder, c.expected) << c.what;
  }
  // The data folder is made private to the user.
  struct stat info {};
  // Checked after all cases: the data fallback created krvsafe with owner-only permissions.
  ASSERT_EQ(stat((data + "/krvsafe").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Choosing the portable folder does not create the configuration file in it.
  EXPECT_FALSE(FileExists(portable + "/KrvSafeClient.db"));
}

TEST_F(AppDirRuleTest, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  // A file where the data folder should be: neither root nor anyone can make it.
  test::WriteRawFile(temp_.File("blocker"), "x");
  struct Case {
    std::string xdg_data_home;
    std::string home;
    std::string expected;
  };
  // A data home that is a file, or that lies beneath a file, fails with ENOTDIR. With neither a
  // data home nor a home, there is nowhere to fall back to.
  const Case cases[] = {
      {temp_.File("blocker"), "",
       "cannot create the app folder " + temp_.File("blocker") + "/krvsafe: Not a directory"},
      {temp_.File("blocker/inner"), "",
       "cannot create the app folder " + temp_.File("blocker/inner") + "/krvsafe: Not a directory"},
      {"", "", "cannot find a folder for the configuration: no home folder is known"},
  };
  for (const Case& c : cases) {
    AppDirSources sources;
    // The program folder does not exist, so the choice always falls through to the data home.
    sources.executable_dir = temp_.File("missing");
    sources.xdg_data_home = c.xdg_data_home;
    sources.home = c.home;
    const AppDirChoice choice = ChooseAppDir("", sources);
    EXPECT_EQ(choice.error, c.expected);
    EXPECT_EQ(choice.folder, "");
  }
}

TEST_F(AppDirRuleTest, TheProcessReadsItsEnvironment) {
  // Saves the variable and restores or unsets it at the end, so later tests see the process
  // environment unchanged.
  const char* saved = std::getenv("KRVSAFE_APP_DIR");
  const std::string before = saved != nullptr ? saved : "";
  setenv("KRVSAFE_APP_DIR", temp_.path().c_str(), 1);
  EXPECT_EQ(ReadAppDirSources().environment_dir, temp_.path());
  // The one-argument ChooseAppDir reads the environment itself, and a command-line folder still
  // takes precedence over it.
  EXPECT_EQ(ChooseAppDir("").folder, temp_.path());
  EXPECT_EQ(ChooseAppDir("/srv/x").folder, "/srv/x/");
  if (saved != nullptr) {
    setenv("KRVSAFE_APP_DIR", before.c_str(), 1);
  } else {
    unsetenv("KRVSAFE_APP_DIR");
  }
}

}  // namespace
}  // namespace krv
