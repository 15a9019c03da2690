/*
 * Tests the log writers against a fixture whose app folder is a fresh temporary folder and whose
 * clock is fixed, reading each file back byte for byte. Message logs go to one file per server and
 * day. Operation logs go to one file per day. Both kinds open with the three header lines in
 * kHeader. The system log is a single file with no header, and it starts afresh past a size cap.
 * The cases cover file names, how line breaks inside fields are neutralised, refused input, the
 * size cap in short and very long paths, and whether lines stay whole when several threads write
 * at once.
 */
#include "storage/local_logs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/paths.h"
#include "support/test_support.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The three header lines every message and operation log starts with, each ended by CRLF, compared
// byte for byte.
const std::string kHeader =
    "#Software: Korvan·Tesmo【企业版】\r\n#Version: 4.0.0\r\n"
    "#Fields: 日期 时间 来源 操作者 内容\r\n";

// Gives an empty set when the folder is absent, because directory_iterator would throw on a
// missing folder; tests use this to prove that nothing was written.
std::set<std::string> FileNamesIn(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A fresh app folder and the clock at 2026-03-07 09:05:00.
class LocalLogsTest : public test::TempDirTest {
 protected:
  // Log files lie in the "log/" subfolder of the temporary app folder.
  std::string LogFile(const std::string& name) const { return temp_.File("log/" + name); }
  fs::path LogDir() const { return temp_.File("log"); }

  // Installed for the fixture's lifetime, so every timestamp and every default day in file names
  // comes from this fixed local time.
  test::ScopedClock clock_{2026, 3, 7, 9, 5, 0};
};

TEST_F(LocalLogsTest, LogFolderLiesBesideTheApp) {
  // The log folder path ends with "/", like TempDir::path().
  EXPECT_EQ(GetLogDir(), temp_.File("log/"));
}

TEST_F(LocalLogsTest, FirstMessageOfTheDayCreatesFileWithHeader) {
  ASSERT_TRUE(WriteMessageLog("10.0.0.5", "2026-03-07 09:04:00 10.0.0.5 admin 进入后台"));
  // The second write finds the file already there and appends without a second header.
  ASSERT_TRUE(WriteMessageLog("10.0.0.5", "2026-03-07 09:04:30 10.0.0.5 admin 修改密码"));

  EXPECT_EQ(test::ReadRawFile(LogFile("msg2026-03-07(10.0.0.5).log")),
            kHeader +
                "2026-03-07 09:04:00 10.0.0.5 admin 进入后台\r\n"
                "2026-03-07 09:04:30 10.0.0.5 admin 修改密码\r\n");
}

// Each case removes the log folder first, so every write creates the file afresh with its header.
// Blank lines are dropped, outer breaks are trimmed and each line ends in CRLF. Empty content
// still yields one bare CRLF line.
TEST_F(LocalLogsTest, MessageContentLosesEmptyLinesAndOuterBreaks) {
  struct Case {
    const char* content;
    const char* stored;
  };
  const Case cases[] = {
      {"第一行\r\n\r\n第二行\r\n", "第一行\r\n第二行\r\n"},
      {"\n\nonly\n\n", "only\r\n"},
      {"", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    fs::remove_all(LogDir());
    ASSERT_TRUE(WriteMessageLog("10.0.0.5", c.content));
    EXPECT_EQ(test::ReadRawFile(LogFile("msg2026-03-07(10.0.0.5).log")), kHeader + c.stored);
  }
}

// Only a zero-padded date of a day that exists names the file. Empty text, an impossible day, an
// unpadded month and anything with path parts fall back to the clock's day, so the date can never
// steer the file outside the log folder.
TEST_F(LocalLogsTest, MessageDateNamesTheFileOnlyWhenItIsARealDay) {
  struct Case {
    const char* date;
    const char* file;
  };
  const Case cases[] = {
      {"2026-02-28", "msg2026-02-28(10.0.0.5).log"},
      {"", "msg2026-03-07(10.0.0.5).log"},
      {"2026-02-30", "msg2026-03-07(10.0.0.5).log"},
      {"2026-3-1", "msg2026-03-07(10.0.0.5).log"},
      {"../../x", "msg2026-03-07(10.0.0.5).log"},
      {"2026-02-28/../../x", "msg2026-03-07(10.0.0.5).log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    fs::remove_all(LogDir());
    ASSERT_TRUE(WriteMessageLog("10.0.0.5", "line", c.date));
    EXPECT_EQ(FileNamesIn(LogDir()), std::set<std::string>{c.file});
  }
}

TEST_F(LocalLogsTest, MessageFromAServerThatIsNoAddressIsNotWritten) {
  // An empty text, path pieces, an octet with a leading zero and a host name are all refused. The
  // log folder is never even created, so the file-name set stays empty.
  for (const char* server : {"", "10.0.0.5/../../evil", "../evil", "10.0.0.05", "host.example"}) {
    SCOPED_TRACE(server);
    EXPECT_FALSE(WriteMessageLog(server, "line"));
    EXPECT_TRUE(FileNamesIn(LogDir()).empty());
  }
}

TEST_F(LocalLogsTest, OperationLogCreatesMissingFolderAndJoinsWordsWithPlus) {
  // Confirms the folder is absent, so the write must create it.
  ASSERT_FALSE(fs::exists(LogDir()));

  ASSERT_TRUE(WriteOperationLog("-", "Zhang San", "修改声音文件为：C:\\My Sounds\\a.wav"));

  EXPECT_EQ(test::ReadRawFile(LogFile("sys2026-03-07.log")),
            kHeader + "2026-03-07 09:05:00 - Zhang+San 修改声音文件为：C:\\My+Sounds\\a.wav\r\n");
}

TEST_F(LocalLogsTest, OperationLogFieldsCannotStartNewLines) {
  ASSERT_TRUE(WriteOperationLog("-\r\n", "root\n2026-03-07",
                                "删除绑定：x\r\n2026-03-07 09:00:00 - root 伪造"));

  EXPECT_EQ(test::ReadRawFile(LogFile("sys2026-03-07.log")),
            kHeader +
                "2026-03-07 09:05:00 -++ root+2026-03-07 "
                "删除绑定：x++2026-03-07+09:00:00+-+root+伪造\r\n");
}

TEST_F(LocalLogsTest, OperationLogWithoutContentWritesNothing) {
  // Empty content returns false before any file or folder is made.
  EXPECT_FALSE(WriteOperationLog("-", "root", ""));
  EXPECT_TRUE(FileNamesIn(LogDir()).empty());
}

TEST_F(LocalLogsTest, SystemLogLineHasTimeTabTextAndNoHeader) {
  ASSERT_TRUE(WriteSystemLog("连接失败：10.0.0.5"));
  ASSERT_TRUE(WriteSystemLog("reply\r\nforged line"));

  EXPECT_EQ(test::ReadRawFile(LogFile("system.log")),
            "2026-03-07 09:05:00\t连接失败：10.0.0.5\r\n"
            "2026-03-07 09:05:00\treply  forged line\r\n");
}

TEST_F(LocalLogsTest, SystemLogStartsAfreshOnlyFromItsSizeLimit) {
  const std::string line = "2026-03-07 09:05:00\tx\r\n";
  struct Case {
    std::uintmax_t size_before;
    std::uintmax_t size_after;
  };
  // At 10485760 bytes before the write the line is appended. At 10485761 or more the file is
  // replaced by just the new line, so its size afterwards equals one line.
  const Case cases[] = {
      {10485760, 10485760 + line.size()},
      {10485761, line.size()},
      {10485762, line.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_before);
    fs::create_directories(LogDir());
    // Creates an empty file and grows it with resize_file to the wanted size, without writing the
    // bytes.
    test::WriteRawFile(LogFile("system.log"), "");
    fs::resize_file(LogFile("system.log"), c.size_before);

    ASSERT_TRUE(WriteSystemLog("x"));
    EXPECT_EQ(fs::file_size(LogFile("system.log")), c.size_after);
  }
}

// The cap must hold wherever the client is installed, also in a folder whose path is
// longer than the 260 characters a Windows path could have.
TEST_F(LocalLogsTest, SystemLogInADeepAppFolderStillStartsAfresh) {
  // Two 120-character folder names put the log path well past 260 characters.
  const std::string deep = temp_.File(std::string(120, 'd') + "/" + std::string(120, 'e') + "/");
  const std::string log = deep + "log/system.log";
  ASSERT_GT(log.size(), 260u);
  fs::create_directories(deep + "log");
  test::WriteRawFile(log, "");
  fs::resize_file(log, kSystemLogSizeLimit);
  // Points the app folder at the deep folder only for the one write.
  SetAppDir(deep);

  const bool written = WriteSystemLog("x");
  // Restored before the assertions, because a failing ASSERT returns at once and would skip this
  // line.
  SetAppDir(temp_.path());

  ASSERT_TRUE(written);
  EXPECT_EQ(fs::file_size(log), std::string("2026-03-07 09:05:00\tx\r\n").size());
}

TEST_F(LocalLogsTest, LinesFromSeveralThreadsNeverInterleave) {
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  // Writes the first line before the threads start, so the header is written exactly once. The
  // line matches writer 0's format, so the checks below accept it.
  ASSERT_TRUE(WriteMessageLog("10.0.0.5", "writer 0 " + std::string(200, 'a')));
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      const std::string content = "writer " + std::to_string(t) + " " + std::string(200, 'a' + t);
      for (int i = 0; i < kLines; ++i) {
        WriteMessageLog("10.0.0.5", content);
        WriteSystemLog(content);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  for (const char* file : {"msg2026-03-07(10.0.0.5).log", "system.log"}) {
    SCOPED_TRACE(file);
    std::istringstream lines(test::ReadRawFile(LogFile(file)));
    std::string line;
    int headers = 0;
    int messages = 0;
    int index = 0;
    // getline splits at LF. Each line must then end in the CR of its CRLF, or two writes were
    // mixed.
    while (std::getline(lines, line)) {
      ASSERT_FALSE(line.empty());
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      if (line.starts_with("#")) {
        // Header lines may only be the first three of a file.
        EXPECT_LT(index, 3);
        ++headers;
      } else {
        const std::size_t at = line.find("writer ");
        ASSERT_NE(at, std::string::npos) << line;
        // The character after "writer " is the thread's digit; after that digit and a space come
        // the 200 letters of that thread alone.
        const int t = line[at + 7] - '0';
        EXPECT_EQ(line.substr(at + 9), std::string(200, 'a' + t));
        ++messages;
      }
      ++index;
    }
    EXPECT_EQ(headers, std::string(file) == "system.log" ? 0 : 3);
    // The message file holds one extra line, the one written before the threads.
    EXPECT_EQ(messages, kThreads * kLines + (headers == 3 ? 1 : 0));
  }
}

}  // namespace
}  // namespace krv
