// Changes of the stored configuration: each is applied to the file as it is when the
// change is made, under a lock that every process of the app folder takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "channel/des_cipher.h"
#include "config/config_test_fixture.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

const std::string kText = "<autorun>1</autorun><serverlist></serverlist>";

class ConfigurationChangeTest : public test::ConfigTest {
 protected:
  // Saving kText first means every test starts from an existing file.
  void SetUp() override {
    SetConfigurationText(kText);
    ASSERT_TRUE(SaveConfiguration());
  }
  // What another process writes: the file changes, this process's memory does not.
  void ChangeFileBehindTheProcess(const std::string& ip) {
    // Keeps the memory, reloads, adds the record and encrypts the whole text straight to the file
    // with the configuration key. It then restores the memory, so the file holds one record more
    // than memory does.
    const std::string memory = GetConfigurationText();
    ASSERT_TRUE(LoadConfiguration());
    ASSERT_TRUE(AddServerRecord(MakeNewServerRecord(ip, 822, "u", "p")));
    ASSERT_EQ(CDES().EncryptToFile(MakeConfigurationKey(), GetConfigurationText(),
                                   GetConfigurationPath()),
              1);
    SetConfigurationText(memory);
  }
  // Wraps AddServerRecordTo in ModifyConfiguration and returns ModifyConfiguration's outcome.
  static ConfigurationChange Add(const std::string& ip) {
    return ModifyConfiguration([&ip](std::string& text) {
      return AddServerRecordTo(text, MakeNewServerRecord(ip, 822, "u", "p"));
    });
  }
  std::string StoredList() {
    // Reads the file's list while leaving the memory as it was.
    const std::string memory = GetConfigurationText();
    EXPECT_TRUE(LoadConfiguration());
    std::string list = GetServerList();
    SetConfigurationText(memory);
    return list;
  }
  static std::string ListOf(std::initializer_list<const char*> ips) {
    std::string list;
    for (const char* ip : ips) list += "|||" + MakeNewServerRecord(ip, 822, "u", "p");
    return list;
  }
};

TEST_F(ConfigurationChangeTest, AChangeAppliesToWhatAnotherProcessSavedMeanwhile) {
  ChangeFileBehindTheProcess("10.0.0.1");
  EXPECT_EQ(Add("10.0.0.2"), ConfigurationChange::kSaved);
  EXPECT_EQ(StoredList(), ListOf({"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(GetServerList(), ListOf({"10.0.0.1", "10.0.0.2"}));

  // A change that finds nothing to do writes nothing, but the memory catches up.
  ChangeFileBehindTheProcess("10.0.0.3");
  const std::string file = test::ReadRawFile(GetConfigurationPath());
  // Removing an address that has no record gives kUnchanged. The file's bytes stay the same, yet
  // memory now also holds 10.0.0.3.
  EXPECT_EQ(ModifyConfiguration(
                [](std::string& text) { return RemoveServerRecordFrom(text, "9.9.9.9"); }),
            ConfigurationChange::kUnchanged);
  EXPECT_EQ(test::ReadRawFile(GetConfigurationPath()), file);
  EXPECT_EQ(GetServerList(), ListOf({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
}

TEST_F(ConfigurationChangeTest, AWriterGivesUpAfterItsBoundWhileAnotherHoldsTheLock) {
  // A second descriptor takes an exclusive flock on the .lock file beside the configuration and
  // holds it.
  const int other = open((GetConfigurationPath() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  const std::string file = test::ReadRawFile(GetConfigurationPath());
  const auto start = clock_.clock().Now();

  EXPECT_EQ(Add("10.0.0.1"), ConfigurationChange::kUnsaved);

  // The fixture's clock shows exactly 99×50 = 4950 ms spent before the writer gave up.
  EXPECT_EQ(clock_.clock().Now() - start, std::chrono::milliseconds(99 * 50));
  EXPECT_EQ(test::ReadRawFile(GetConfigurationPath()), file);
  // The unsaved change is still in force in memory.
  EXPECT_EQ(GetServerList(), ListOf({"10.0.0.1"}));  // in force in memory
  // Readers never wait for the lock.
  EXPECT_TRUE(LoadConfiguration());
  // Loading while the lock is held succeeds and replaces memory with the file, so the list is
  // empty again.
  EXPECT_EQ(GetServerList(), "");
  close(other);
  // Once the lock is released, the same change saves.
  EXPECT_EQ(Add("10.0.0.1"), ConfigurationChange::kSaved);
}

TEST_F(ConfigurationChangeTest, ASaveThatFailsPartWayLeavesTheOldFileLoadingWhole) {
  std::string list;
  // 200 records, all at 10.0.0.x because i/250 stays 0, make a list larger than the child's
  // 16384-byte file limit.
  for (int i = 0; i < 200; ++i) {
    list += "|||" +
            MakeNewServerRecord("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250),
                                822, "user", "password");
  }
  // The child may write files of a few kilobytes only: the new file ends part way.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes an oversized write fail instead of killing the child, and a failed
    // setrlimit exits 2 so that case can be told apart.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16384, 16384};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const ConfigurationChange result = ModifyConfiguration(
        [&list](std::string& text) { return SetConfigurationValue(text, kServerListKey, list); });
    _exit(result == ConfigurationChange::kUnsaved ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Clearing memory makes the load below come only from the file.
  SetConfigurationText("");
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(GetConfigurationText(), kText + "<0><0>");
  // No leftover .saving file remains beside the configuration.
  EXPECT_FALSE(FileExists(GetConfigurationPath() + ".saving"));
}

TEST_F(ConfigurationChangeTest, ATextWithANulByteIsNeverWritten) {
  const std::string file = test::ReadRawFile(GetConfigurationPath());
  EXPECT_EQ(ModifyConfiguration([](std::string& text) {
              // The length 26 keeps the NUL inside the literal instead of ending the string there.
              text += std::string("<soundpath>a\0b</soundpath>", 26);
              return true;
            }),
            ConfigurationChange::kUnsaved);
  EXPECT_EQ(test::ReadRawFile(GetConfigurationPath()), file);
}

TEST_F(ConfigurationChangeTest, TheDefaultIsWrittenOnlyWhereNoFileAppearedMeanwhile) {
  ChangeFileBehindTheProcess("10.0.0.1");
  // Another process's file already exists, so the default does not overwrite it, and memory takes
  // up the file's list.
  ASSERT_TRUE(WriteDefaultConfiguration());
  EXPECT_EQ(GetServerList(), ListOf({"10.0.0.1"}));
  EXPECT_EQ(StoredList(), ListOf({"10.0.0.1"}));
}

TEST_F(ConfigurationChangeTest, FoldersAndFifosAreRefusedWithoutBlocking) {
  struct Case {
    const char* name;
    int (*make)(const char* path);
    std::string code;
  };
  // A folder or a FIFO stands where the file should be. Each must make loading fail with its own
  // error code at the end of the message.
  const Case cases[] = {
      {"folder", [](const char* path) { return mkdir(path, 0700); }, "21"},
      {"fifo", [](const char* path) { return mkfifo(path, 0600); }, "22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetConfigurationText(kText);
    // Removes the file, or the folder left by the previous case.
    ASSERT_EQ(
        unlink(GetConfigurationPath().c_str()) == 0 || rmdir(GetConfigurationPath().c_str()) == 0,
        true);
    ASSERT_EQ(c.make(GetConfigurationPath().c_str()), 0);
    std::string error;
    EXPECT_FALSE(LoadConfiguration(&error));
    EXPECT_TRUE(error.ends_with("错误代码：" + c.code)) << error;
    // Opening a FIFO for reading would wait for a writer, so this test finishing shows neither the
    // load nor the change blocked. The change stays unsaved, and no regular file appears at the
    // path.
    EXPECT_EQ(Add("10.0.0.1"), ConfigurationChange::kUnsaved);
    EXPECT_FALSE(FileExists(GetConfigurationPath()));
  }
}

}  // namespace
}  // namespace krv
