/*
 * Checks that a ConfigurationFollower rereads the configuration file only after another writer has
 * changed it, and that a failed reread leaves memory untouched. SaveElsewhere plays the other
 * process: it saves a changed server list, then puts back the earlier in-memory text.
 */
#include "krvsafe/configuration_follower.h"

#include "cli_fixture.h"

namespace krv::test {
namespace {

class ConfigurationFollowerTest : public TempDirTest {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDefaultConfiguration()); }

  // Another process saves a binding; this one's memory stays as it was.
  static void SaveElsewhere(const std::string& list) {
    const std::string memory = GetConfigurationText();
    SetServerList(list);
    ASSERT_TRUE(SaveConfiguration());
    SetConfigurationText(memory);
  }

  // The retries of a failed load pass without waiting.
  ScopedClock clock_{2024, 5, 3, 10};
};

TEST_F(ConfigurationFollowerTest, AChangedFileIsReadAgainOnce) {
  cli::ConfigurationFollower follower;
  // Nothing has changed since the follower was built, so there is nothing to read.
  EXPECT_FALSE(follower.Refresh());
  SaveElsewhere("|||" + MakeNewServerRecord("10.0.0.1", 822, "a", "p"));
  // SaveElsewhere put back the old memory, so only a refresh can bring in the new record.
  EXPECT_EQ(GetServerList(), "");
  EXPECT_TRUE(follower.Refresh());
  EXPECT_NE(FindServerRecord("10.0.0.1"), "");
  // The change was already taken in, so a second refresh reports nothing new.
  EXPECT_FALSE(follower.Refresh());
}

TEST_F(ConfigurationFollowerTest, AnUnreadableFileLeavesMemoryAsItWas) {
  SetServerList("|||" + MakeNewServerRecord("10.0.0.1", 822, "a", "p"));
  const std::string memory = GetConfigurationText();
  cli::ConfigurationFollower follower;
  WriteRawFile(GetConfigurationPath(), "not a configuration");
  // A file that fails to parse counts as no refresh.
  EXPECT_FALSE(follower.Refresh());
  EXPECT_EQ(GetConfigurationText(), memory);
}

}  // namespace
}  // namespace krv::test
