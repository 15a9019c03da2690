/*
 * Tests CIniReader, which reads and writes single values and batches in an ini file whose lines
 * end in CRLF. Section and key names are matched without regard to case, and foreign lines are
 * kept on rewrite. Line breaks in values become spaces, and names that would change the file's
 * structure are refused. Other cases cover a folder, a FIFO or an unreadable file in the ini
 * file's place. Concurrent writers in threads and processes must not lose each other's keys, and a
 * batch must end as the same series of single writes.
 */
#include "system/ini_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "foundation/paths.h"
#include "support/test_support.h"

namespace krv {
namespace {

class IniReaderTest : public test::TempDirTest {
 protected:
  std::string path_ = temp_.File("KrvSafeClient.ini");
  // Built before any file exists; the first write creates it.
  CIniReader ini_{path_};
};

TEST_F(IniReaderTest, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(ini_.ReadValue("UpTime", "1.2.3.4"), "");
  // The section exists but is empty, and a section or key that is absent reads empty too.
  // GetUpTime reads from the UpTime section.
  test::WriteRawFile(path_, "[UpTime]\r\n1.2.3.4=2026-03-07 09:05:00\r\n[SvNote]\r\n");
  EXPECT_EQ(ini_.ReadValue("SvNote", "1.2.3.4"), "");
  EXPECT_EQ(ini_.ReadValue("System", "ShowWindow"), "");
  EXPECT_EQ(ini_.ReadValue("UpTime", "5.6.7.8"), "");
  EXPECT_EQ(ini_.GetUpTime("1.2.3.4"), "2026-03-07 09:05:00");
}

TEST_F(IniReaderTest, WriteCreatesFileSectionAndKeyAndReplacesInPlace) {
  ASSERT_TRUE(ini_.SetUpTime("1.2.3.4", "2026-03-07 09:05:00"));
  EXPECT_EQ(test::ReadRawFile(path_), "[UpTime]\r\n1.2.3.4=2026-03-07 09:05:00\r\n");

  ASSERT_TRUE(ini_.SetServerNote("1.2.3.4", "主站"));
  ASSERT_TRUE(ini_.SetUpTime("5.6.7.8", "2026-03-08 10:00:00"));
  ASSERT_TRUE(ini_.SetUpTime("1.2.3.4", "2026-03-09 11:00:00"));
  // A replaced key stays where it was, a new key goes after the last one in its section, and a new
  // section is added at the end of the file.
  EXPECT_EQ(test::ReadRawFile(path_),
            "[UpTime]\r\n1.2.3.4=2026-03-09 11:00:00\r\n5.6.7.8=2026-03-08 10:00:00\r\n"
            "[SvNote]\r\n1.2.3.4=主站\r\n");
}

TEST_F(IniReaderTest, KeepsForeignLinesAndReadsFilesWrittenElsewhere) {
  test::WriteRawFile(path_,
                     "; kept\n[system]\n  showwindow = 1 \n\n[Other]\nx=y\n[UpTime]\n"
                     "1.2.3.4=t\n\n");
  // Section and key match in any case, and spaces around the key and the value are trimmed on
  // reading.
  EXPECT_EQ(ini_.GetShowWindow(), "1");
  ASSERT_TRUE(ini_.SetShowWindow("0"));
  ASSERT_TRUE(ini_.SetUpTime("5.6.7.8", "u"));
  // The rewritten key takes the spelling "ShowWindow". Every LF becomes CRLF. A new UpTime key
  // goes before the blank line that ends the section.
  EXPECT_EQ(test::ReadRawFile(path_),
            "; kept\r\n[system]\r\nShowWindow=0\r\n\r\n[Other]\r\nx=y\r\n[UpTime]\r\n1.2.3.4=t\r\n"
            "5.6.7.8=u\r\n\r\n");
}

TEST_F(IniReaderTest, GbkBytesAreKeptAndTrailBytesAreNotCaseFolded) {
  // 0x81 0x41 and 0x81 0x61 are two different characters although their second bytes
  // are "A" and "a".
  const std::string upper_trail = "\x81\x41";
  const std::string lower_trail = "\x81\x61";
  ASSERT_TRUE(ini_.WriteValue("第一", upper_trail, "SvNote"));
  ASSERT_TRUE(ini_.WriteValue("第二", lower_trail, "SvNote"));
  EXPECT_EQ(ini_.ReadValue("SvNote", upper_trail), "第一");
  // The section names match in any case while the two keys stay apart, which is why the trail
  // bytes must not be case-folded.
  EXPECT_EQ(ini_.ReadValue("svnote", lower_trail), "第二");
  EXPECT_EQ(ini_.ReadValue("SVNOTE", "\x81\x41"), "第一");
}

TEST_F(IniReaderTest, LineBreaksInAValueCannotForgeEntries) {
  ASSERT_TRUE(ini_.SetServerNote("1.2.3.4", "note\r\n[System]\r\nShowWindow=1\n"));
  EXPECT_EQ(ini_.GetShowWindow(), "");
  // Each CR and LF becomes a space, so the value stays on one line and no [System] section
  // appears.
  EXPECT_EQ(ini_.GetServerNote("1.2.3.4"), "note  [System]  ShowWindow=1");
}

TEST_F(IniReaderTest, RefusesNamesThatWouldChangeTheFileStructure) {
  struct Case {
    const char* section;
    const char* key;
  } cases[] = {{"SvNote", ""},
               {"SvNote", "a=b"},
               {"SvNote", "a\nb"},
               {"SvNote", "[x]"},
               {"", "key"},
               {"Sv]Note", "key"},
               {"Sv\rNote", "key"},
               // A lone lead byte at the end would swallow the "]" or "=" behind it.
               {"SvNote\x81", "key"},
               {"SvNote", "key\xB0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_FALSE(ini_.WriteValue("v", c.key, c.section));
    EXPECT_EQ(ini_.ReadValue(c.section, c.key), "");
  }
  // Every write was refused, so the file was never created and reading it gives the empty text.
  EXPECT_EQ(test::ReadRawFile(path_), "");
}

// A folder or a FIFO in the ini file's place: reads come back empty, writes fail and
// leave it alone; nothing blocks and nothing throws.
TEST_F(IniReaderTest, AFolderOrAFifoInItsPlaceReadsEmptyAndIsNeverWritten) {
  struct Case {
    const char* name;
    int (*make)(const char* path);
  };
  const Case cases[] = {
      {"folder", [](const char* path) { return mkdir(path, 0700); }},
      {"fifo", [](const char* path) { return mkfifo(path, 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's folder or FIFO so the next one can be made at the same path.
    std::remove(path_.c_str());
    ASSERT_EQ(c.make(path_.c_str()), 0);
    EXPECT_EQ(ini_.GetUpTime("1.2.3.4"), "");
    EXPECT_FALSE(ini_.SetUpTime("1.2.3.4", "2026-03-07 09:05:00"));
    struct stat status {};
    ASSERT_EQ(stat(path_.c_str(), &status), 0);
    // The path is still the folder or FIFO; the failed write did not replace it with a file.
    EXPECT_FALSE(S_ISREG(status.st_mode));
  }
}

TEST_F(IniReaderTest, WriteIntoAMissingFolderFails) {
  CIniReader nowhere(temp_.File("missing/KrvSafeClient.ini"));
  // The missing folder is not created, so the write fails.
  EXPECT_FALSE(nowhere.SetShowWindow("1"));
}

// An ini file the client may not read (another account's, mode 0200) must not be taken
// for an empty one: the write would replace every setting in it by the one new value.
TEST_F(IniReaderTest, WriteFailsAndKeepsAFileThatCannotBeRead) {
  const std::string content = "[Services]\r\nUpdateHost=127.0.0.1\r\n";
  test::WriteRawFile(path_, content);
  // 0200 lets the owner write but not read. 0777 on the folder lets the other account reach the
  // file.
  ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
  ASSERT_EQ(chmod(temp_.path().c_str(), 0777), 0);

  // The superuser reads any file, so the write runs as an ordinary account then.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child exits 2 when it cannot drop to an ordinary account, 1 when the write wrongly
    // succeeded, and 0 when it was refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(CIniReader(path_).SetShowWindow("1") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no ordinary account to run the write as";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadRawFile(path_), content);
}

constexpr int kWritesPerWriter = 80;

// Each writer owns its keys; with a lost update some of them would be missing.
bool WriteKeys(const std::string& path, const std::string& prefix) {
  CIniReader ini(path);
  bool ok = true;
  for (int i = 0; i < kWritesPerWriter; ++i) {
    // The write comes before && so that every key is attempted even after an earlier failure.
    ok = ini.SetUpTime(prefix + std::to_string(i), "v" + std::to_string(i)) && ok;
  }
  return ok;
}

void ExpectAllKeys(const CIniReader& ini, const std::string& prefix) {
  for (int i = 0; i < kWritesPerWriter; ++i) {
    ASSERT_EQ(ini.GetUpTime(prefix + std::to_string(i)), "v" + std::to_string(i)) << prefix << i;
  }
}

TEST_F(IniReaderTest, WritersInTwoThreadsLoseNothing) {
  bool first_ok = false;
  bool second_ok = false;
  std::thread first([&] { first_ok = WriteKeys(path_, "a"); });
  std::thread second([&] { second_ok = WriteKeys(path_, "b"); });
  first.join();
  second.join();
  EXPECT_TRUE(first_ok);
  EXPECT_TRUE(second_ok);
  ExpectAllKeys(ini_, "a");
  ExpectAllKeys(ini_, "b");
}

TEST_F(IniReaderTest, WritersInTwoProcessesLoseNothing) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WriteKeys(path_, "child") ? 0 : 1);
  const bool parent_ok = WriteKeys(path_, "parent");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parent_ok);
  ExpectAllKeys(ini_, "child");
  ExpectAllKeys(ini_, "parent");
}

TEST_F(IniReaderTest, BatchWriteEndsAsOneWriteEach) {
  struct Case {
    const char* start;
    std::vector<IniWrite> writes;
  };
  const std::vector<Case> cases = {
      {"",
       {{"UpTime", "1.2.3.4", "t1"}, {"SvNote", "1.2.3.4", "主站"}, {"UpTime", "5.6.7.8", "t2"}}},
      {"; kept\n[system]\nshowwindow=1\n\n[UpTime]\n1.2.3.4=old\n\n[Other]\nx=y\n",
       {{"UpTime", "1.2.3.4", "new"},
        {"uptime", "9.9.9.9", " spaced "},
        {"SvNote", "1.2.3.4", "a\r\nb"},
        {"UpTime", "1.2.3.4", "newer"}}},
      {"[UpTime]\n1.2.3.4=a\n[UpTime]\n1.2.3.4=second section\n", {{"UpTime", "1.2.3.4", "b"}}},
  };
  for (const Case& c : cases) {
    const std::string one_each = temp_.File("one-each.ini");
    test::WriteRawFile(path_, c.start);
    test::WriteRawFile(one_each, c.start);
    CIniReader single(one_each);
    for (const IniWrite& write : c.writes) {
      ASSERT_TRUE(single.WriteValue(write.value, write.key, write.section));
    }
    ASSERT_TRUE(ini_.WriteValues(c.writes)) << c.start;
    // The batch file must equal, byte for byte, a file built by the same writes done one at a
    // time.
    EXPECT_EQ(test::ReadRawFile(path_), test::ReadRawFile(one_each)) << c.start;
  }
  // The last case's file, spelled out: the other sections, keys and comments stay.
  test::WriteRawFile(path_, cases[1].start);
  ASSERT_TRUE(ini_.WriteValues(cases[1].writes));
  EXPECT_EQ(test::ReadRawFile(path_),
            "; kept\r\n[system]\r\nshowwindow=1\r\n\r\n[UpTime]\r\n1.2.3.4=newer\r\n"
            "9.9.9.9= spaced \r\n\r\n[Other]\r\nx=y\r\n[SvNote]\r\n1.2.3.4=a  b\r\n");
  // Reading trims the stored spaces.
  EXPECT_EQ(ini_.GetUpTime("9.9.9.9"), "spaced");
}

TEST_F(IniReaderTest, BatchWriteLeavesOutAnUnusableNameAndWritesTheRest) {
  EXPECT_FALSE(ini_.WriteValues({{"UpTime", "1.2.3.4", "t"},
                                 {"Up]Time", "k", "v"},
                                 {"SvNote", "a=b", "v"},
                                 {"SvNote", "1.2.3.4", "n"}}));
  // The two bad entries are skipped and the other two written, yet the batch reports false; an
  // empty batch succeeds.
  EXPECT_EQ(test::ReadRawFile(path_), "[UpTime]\r\n1.2.3.4=t\r\n[SvNote]\r\n1.2.3.4=n\r\n");
  EXPECT_TRUE(ini_.WriteValues({}));
}

TEST_F(IniReaderTest, BatchWriterAndASecondProcessLoseNothing) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WriteKeys(path_, "child") ? 0 : 1);
  bool parent_ok = true;
  std::vector<IniWrite> batch;
  for (int i = 0; i < kWritesPerWriter; ++i) {
    batch.push_back({"UpTime", "parent" + std::to_string(i), "v" + std::to_string(i)});
    // Flushes every 7 keys and once more at the end: 80 keys make 11 full batches plus one of 3.
    if (batch.size() == 7 || i + 1 == kWritesPerWriter) {
      parent_ok = ini_.WriteValues(batch) && parent_ok;
      batch.clear();
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parent_ok);
  ExpectAllKeys(ini_, "child");
  ExpectAllKeys(ini_, "parent");
}

TEST_F(IniReaderTest, SettingsFileLivesInTheAppFolder) {
  EXPECT_EQ(GetSettingsIniPath(), GetAppDir() + "KrvSafeClient.ini");
  EXPECT_EQ(GetSettingsIniPath(), temp_.File("KrvSafeClient.ini"));
}

}  // namespace
}  // namespace krv
