/*
 * Tests how CKrvFile binds and unbinds host names in a hosts file kept in a temporary folder. The
 * writer and replacer hooks given to the constructor choose how a rewrite reaches the disk. Either
 * a new file replaces the old one, or the file is written in place after a backup, which the
 * MountPoint replacer forces. CountingWriter counts in-place writes so a test can tell an
 * untouched or replaced file from one written in place, and LeftoverFiles counts backups and
 * temporary files left behind. The last tests kill a child in the middle of rewrites and require
 * RestoreInterruptedRewrite to get back a whole file.
 */
#include "storage/hosts_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "support/test_support.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

constexpr char kNoHostsFile[] = "未找到hosts文件";
constexpr char kSaveFailed[] = "保存Hosts文件失败。";
constexpr char kBackupFailed[] = "生成Hosts备份文件失败";

// Reset in SetUp. Zero after a change means the file was left alone or replaced rather than
// written in place.
int g_writer_calls = 0;

bool CountingWriter(const std::string& path, const std::string& text) {
  ++g_writer_calls;
  return WriteHostsText(path, text);
}

// A hosts file in a folder of its own (never the machine's), and a fixed clock that makes
// the settling wait after a rewrite instant.
class HostsFileTest : public test::TempDirTest {
 protected:
  void SetUp() override { g_writer_calls = 0; }

  std::string HostsPath() const { return temp_.File("hosts"); }
  // The default writer counts its calls, and the replacer is left at the class's default.
  CKrvFile Hosts(CKrvFile::HostsWriter writer = &CountingWriter) const {
    return CKrvFile(HostsPath(), writer);
  }
  // Every file of the folder but the hosts file: the backups left behind.
  int LeftoverFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      if (entry.path().filename() != "hosts") ++count;
    }
    return count;
  }

  test::ScopedClock clock_{2026, 3, 7, 9, 5, 0};
};

TEST(HostsFilePathTest, DefaultIsTheMachinesHostsFile) {
  EXPECT_EQ(CKrvFile().HostsPath(), "/etc/hosts");
}

TEST_F(HostsFileTest, BindAppendsBareLowerCaseHostsAndDropsEmptyLines) {
  test::WriteRawFile(HostsPath(), "127.0.0.1\tlocalhost\r\n\r\n# Comment\r\n");

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5",
                              "WWW.Example.com|shop.example.com:8080|blog.example.com/admin/a.php|"
                              "intranet|a|www.example.com"),
            "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()),
            "127.0.0.1\tlocalhost\r\n# Comment\r\n10.0.0.5\twww.example.com\r\n"
            "10.0.0.5\tshop.example.com\r\n10.0.0.5\tblog.example.com\r\n");
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, BindOfLinesAlreadyPresentLeavesFileUntouched) {
  const std::string hosts = "10.0.0.5\tWWW.Example.COM\n\n10.0.0.5\tshop.example.com\n";
  test::WriteRawFile(HostsPath(), hosts);

  // Matches ignore case and the port, so nothing is new and the file, empty line included, is not
  // written at all.
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com|SHOP.example.com:81"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, BindKeepsALineOfTheSameHostWithAnotherAddress) {
  test::WriteRawFile(HostsPath(), "10.9.9.9\twww.example.com\r\n");

  // A line of the same host with another address does not count as present, so it stays and a new
  // line follows it.
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()),
            "10.9.9.9\twww.example.com\r\n10.0.0.5\twww.example.com\r\n");
}

TEST_F(HostsFileTest, BindWritesOnlyPlainHostNamesFromTheServersList) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  // Every entry but the last holds a line break, tab, space, "#" or non-ASCII letter and is
  // skipped whole, so none of its pieces becomes a line of its own.
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5",
                              "evil.com\r\n6.6.6.6\tbank.example|evil.com\n6.6.6.6 bank.example|"
                              "a.com\t6.6.6.6|a.com b.com|a.com#x|例子.com|ok.example.com"),
            "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts + "10.0.0.5\tok.example.com\r\n");
}

TEST_F(HostsFileTest, BindRefusesABadAddress) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  // An empty address, an octet above 255, a trailing line break and a leading zero are all refused
  // before the file is touched.
  for (const char* ip : {"", "10.0.0.256", "10.0.0.5\n", "10.0.0.05"}) {
    EXPECT_EQ(Hosts().BindHosts(ip, "www.example.com"), "IP地址错误") << ip;
  }
  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
}

TEST_F(HostsFileTest, MissingHostsFileIsReported) {
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kNoHostsFile);

  // A folder at the path counts as no hosts file too.
  fs::create_directory(HostsPath());
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
}

TEST_F(HostsFileTest, UnbindRemovesFirstTabSeparatedLineOfEachHost) {
  test::WriteRawFile(HostsPath(),
                     "127.0.0.1\tlocalhost\r\n10.0.0.5 www.example.com\r\n"
                     "10.0.0.5\twww.example.com # bound\r\n10.0.0.5\tWWW.example.com\r\n\r\n"
                     "10.0.0.6\twww.example.com\r\n10.0.0.5\tshop.example.com\r\n");

  EXPECT_EQ(Hosts().UnbindHosts("Www.Example.com/admin|SHOP.example.com:8080|nodot"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()),
            "127.0.0.1\tlocalhost\r\n10.0.0.5 www.example.com\r\n"
            "10.0.0.5\twww.example.com # bound\r\n10.0.0.6\twww.example.com\r\n");
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, UnbindOfUnknownHostsLeavesFileUntouched) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  EXPECT_EQ(Hosts().UnbindHosts("www.example.com|localhost"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
}

// Reports success although the file now holds only a few bytes, so the check made after writing
// has to catch it.
bool TruncatingWriter(const std::string& path, const std::string&) {
  test::WriteRawFile(path, "127.0");
  return true;
}

bool FailingWriter(const std::string&, const std::string&) {
  return false;
}

// A hosts file that is a mount point: no file can be renamed over it.
HostsReplacement MountPoint(const std::string&, const std::string&) {
  return HostsReplacement::kImpossible;
}

TEST_F(HostsFileTest, FailedRewriteInPlaceRestoresTheFileFromItsBackup) {
  struct Case {
    const char* name;
    CKrvFile::HostsWriter writer;
  };
  const Case cases[] = {
      {"written file too small", &TruncatingWriter},
      {"file could not be written", &FailingWriter},
  };
  const std::string hosts = "127.0.0.1\tlocalhost\r\n\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteRawFile(HostsPath(), hosts);

    // With replacement impossible the rewrite goes in place. A write that fails or leaves the file
    // too small returns the save error, the original text is back, and no backup remains.
    EXPECT_EQ(CKrvFile(HostsPath(), c.writer, &MountPoint).BindHosts("10.0.0.5", "www.example.com"),
              kSaveFailed);

    EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
    EXPECT_EQ(LeftoverFiles(), 0);
  }
}

TEST_F(HostsFileTest, EveryLineKeepsItsOwnLineEndAndNewLinesTakeTheFilesOne) {
  struct Case {
    const char* name;
    std::string hosts;
    std::string bound;  // after binding www.example.com to 10.0.0.5
  };
  // New lines take the first line's line end, and a last line without one gets that end first. A
  // file with no line end at all gets LF, and empty lines of either kind are dropped.
  const Case cases[] = {
      {"LF", "127.0.0.1\tlocalhost\n::1\tip6-localhost\n",
       "127.0.0.1\tlocalhost\n::1\tip6-localhost\n10.0.0.5\twww.example.com\n"},
      {"CR LF", "127.0.0.1\tlocalhost\r\n",
       "127.0.0.1\tlocalhost\r\n10.0.0.5\twww.example.com\r\n"},
      {"mixed, first line LF", "127.0.0.1\tlocalhost\n10.1.1.1\tdb\r\n",
       "127.0.0.1\tlocalhost\n10.1.1.1\tdb\r\n10.0.0.5\twww.example.com\n"},
      {"last line without a line end", "127.0.0.1\tlocalhost\r\n10.1.1.1\tdb",
       "127.0.0.1\tlocalhost\r\n10.1.1.1\tdb\r\n10.0.0.5\twww.example.com\r\n"},
      {"no line end at all", "127.0.0.1\tlocalhost",
       "127.0.0.1\tlocalhost\n10.0.0.5\twww.example.com\n"},
      {"empty lines of both kinds", "\r\n127.0.0.1\tlocalhost\r\n\n\r\n",
       "127.0.0.1\tlocalhost\r\n10.0.0.5\twww.example.com\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteRawFile(HostsPath(), c.hosts);
    EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), "");
    EXPECT_EQ(test::ReadRawFile(HostsPath()), c.bound);
    // Unbinding finds the host although the line ended in CR LF.
    EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), "");
    EXPECT_EQ(test::ReadRawFile(HostsPath()).find("www.example.com"), std::string::npos);
  }
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, TheNewFileKeepsOwnerAndModeAndALinkKeepsPointingAtIt) {
  const std::string target = temp_.File("real-hosts");
  test::WriteRawFile(target, "127.0.0.1\tlocalhost\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  // Only root can give the file to another owner, so the owner is changed and checked only then.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
  }
  fs::create_symlink(target, HostsPath());

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), "");

  // The link still points at the target, which holds the new text with its mode carried over, and
  // as root its owner too.
  EXPECT_TRUE(fs::is_symlink(HostsPath()));
  EXPECT_EQ(test::ReadRawFile(target), "127.0.0.1\tlocalhost\n10.0.0.5\twww.example.com\n");
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  EXPECT_EQ(g_writer_calls, 0);  // replaced, not written in place
}

TEST_F(HostsFileTest, ABackupThatCannotBeMadeLeavesTheFileUntouched) {
  // The file may be written, its folder may not: the new file can't be placed beside it,
  // so the rewrite falls back to writing in place, which needs a backup in that folder.
  const std::string hosts = "127.0.0.1\tlocalhost\n";
  test::WriteRawFile(HostsPath(), hosts);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(HostsPath().c_str(), 65534, 65534), 0);
  }
  // The read-only folder stops both the new file and the backup from being made. Root would ignore
  // the mode, so as root the child first takes on the id that now owns the file.
  ASSERT_EQ(chmod(temp_.path().c_str(), 0555), 0);
  // The bind runs in a forked child so its change of identity ends with it, and _exit ends the
  // child without the test framework's exit steps.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(Hosts().BindHosts("10.0.0.5", "www.example.com") == kBackupFailed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The folder is made writable again before the checks so the temporary folder can still be
  // cleaned up.
  ASSERT_EQ(chmod(temp_.path().c_str(), 0700), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, LeftoversOfAnInterruptedRewriteArePutBackBeforeTheNextChange) {
  const std::string before = "127.0.0.1\tlocalhost\n10.0.0.5\tshop.example.com\n";
  test::WriteRawFile(HostsPath(), "127.0.0.1\tloc");  // cut short by a kill
  // Files with the backup and temporary names this class uses count as leftovers. The backup's
  // text replaces the cut-off file before the bind, and the half-written new file is deleted. The
  // "_mine.bak" copy does not fit those names and stays, the one leftover counted.
  test::WriteRawFile(HostsPath() + "_AbCdEf0123456.krvsafe.bak", before);
  test::WriteRawFile(HostsPath() + ".krvsafe-x1Y2z3", "half a new file");
  test::WriteRawFile(HostsPath() + "_mine.bak", "the administrator's own copy\n");

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), before + "10.0.0.5\twww.example.com\n");
  EXPECT_EQ(LeftoverFiles(), 1);
  EXPECT_EQ(test::ReadRawFile(HostsPath() + "_mine.bak"), "the administrator's own copy\n");
}

TEST_F(HostsFileTest, FoldersAndFifosAreNoHostsFile) {
  // A FIFO is refused like a folder, and with no rewrite to undo RestoreInterruptedRewrite reports
  // success.
  ASSERT_EQ(mkfifo(HostsPath().c_str(), 0600), 0);
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kNoHostsFile);
  EXPECT_TRUE(Hosts().RestoreInterruptedRewrite());
}

// The in-place write spread over time, so that kills land inside it often.
bool SlowWriter(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  // piece is size / 40 + 1, so a 4,000-byte text goes out as 39 pieces of 101 bytes and a last one
  // of 61, with a 100 µs pause after each. The file is opened without O_CREAT, so only an existing
  // file is written.
  constexpr std::size_t kPieces = 40;
  const std::size_t piece = text.size() / kPieces + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::string_view part = std::string_view(text).substr(at, piece);
    // A short write ends the loop early and leaves a file smaller than the text.
    if (write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
    usleep(100);
  }
  return close(fd) == 0;
}

// Each child binds and unbinds for ever; it is killed at a random moment, then the next
// change's first step runs: the file must be one of the two whole versions.
TEST_F(HostsFileTest, AKillAtAnyMomentOfARewriteLeavesAWholeFile) {
  std::string without;
  // 20,000 lines of about 30 bytes make a file of over half a megabyte, so each rewrite lasts long
  // enough for kills to land inside it. i / 256 % 256 and i % 256 give each line its own 10.x.y.1
  // address.
  for (int i = 0; i < 20000; ++i) {
    without += "10." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + ".1\tsite" +
               std::to_string(i) + ".example.net\r\n";
  }
  const std::string with = without + "10.0.0.5\twww.example.com\r\n10.0.0.5\tshop.example.com\r\n";
  struct Mode {
    const char* name;
    CKrvFile::HostsWriter writer;
    CKrvFile::HostsReplacer replacer;
  };
  constexpr int kKillsPerMode = 30;
  // A fixed seed gives the same kill moments on every run.
  std::mt19937 random(1307);
  // The first mode uses the real writer and replacer, and the second forces in-place writing
  // through the slow writer.
  for (const Mode mode : {Mode{"replaced", &WriteHostsText, &ReplaceHostsFile},
                          Mode{"in place", &SlowWriter, &MountPoint}}) {
    SCOPED_TRACE(mode.name);
    test::WriteRawFile(HostsPath(), without);
    int interrupted = 0;
    for (int kill_number = 0; kill_number < kKillsPerMode; ++kill_number) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        CKrvFile hosts(HostsPath(), mode.writer, mode.replacer);
        // The child switches the file between the two versions until it is killed and never
        // returns to the test.
        for (;;) {
          hosts.BindHosts("10.0.0.5", "www.example.com|shop.example.com");
          hosts.UnbindHosts("www.example.com|shop.example.com");
        }
      }
      // The kill lands between 0 and 0.2 seconds after the fork.
      usleep(std::uniform_int_distribution<useconds_t>(0, 200000)(random));
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, nullptr, 0), child);
      // Leftover files mean the kill fell inside a rewrite; this count is only printed.
      if (LeftoverFiles() > 0) ++interrupted;
      // Whichever step the kill interrupted, restoring must leave one of the two whole versions
      // and no leftover files.
      ASSERT_TRUE(Hosts().RestoreInterruptedRewrite());
      const std::string now = test::ReadRawFile(HostsPath());
      ASSERT_TRUE(now == without || now == with) << "kill " << kill_number << ": " << now.size();
      ASSERT_EQ(LeftoverFiles(), 0);
    }
    std::cout << mode.name << ": " << kKillsPerMode << " kills, " << interrupted
              << " inside a rewrite, every file whole\n";
  }
}

TEST_F(HostsFileTest, UnbindingTheOnlyLineOfATinyFileCountsAsFailedSave) {
  const std::string hosts = "10.0.0.5\twww.example.com\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  // Removing the only line would leave an empty file, which is taken as a failed save; the
  // original stays and no backup remains.
  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kSaveFailed);

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(LeftoverFiles(), 0);
}

}  // namespace
}  // namespace krv
