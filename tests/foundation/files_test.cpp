/*
 * Exercises the file helpers against a per-test temporary folder that `temp_` from `TempDirTest`
 * hands out. Text reads turn CR LF into LF, end the last line too, and open regular files only. A
 * file held under an exclusive flock is retried, with the waiting measured on a clock the test
 * controls. Text writes store LF as CR LF. The folder helpers report existence and size, list
 * files by extension and create nested folders. `ExclusiveLock` plays the other program holding
 * the file, and `ReleasingClock` lets it go partway through the retries.
 */
#include "foundation/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "foundation/clock.h"
#include "support/test_support.h"

namespace krv {
namespace {

using test::ReadRawFile;
using test::TempDirTest;
using test::WriteRawFile;

class ReadTextFileTest : public TempDirTest {};

TEST_F(ReadTextFileTest, EveryLineComesBackWithLfOnly) {
  // `disk` holds the raw bytes written to the file and `text` holds what the read must give back.
  struct Case {
    const char* disk;
    const char* text;
  } const cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\nb", "a\nb\n"},  // the last line gets its "\n" too
      {"\r\n\r\n", "\n\n"},
      {"a\rb\r\r\n", "a\rb\r\n"},  // only CR LF is a line end
      {"", ""},
      {"\xD5\xFD\xB3\xA3\r\n", "\xD5\xFD\xB3\xA3\n"},
  };
  const std::string path = temp_.File("in.txt");
  for (const Case& c : cases) {
    WriteRawFile(path, c.disk);
    // Seeded with "stale", so the empty case also proves that the read replaces the output rather
    // than appending to it.
    std::string text = "stale";
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(text, c.text);
  }
}

// With 50000 lines of CR LF the file is far larger than a small read buffer, and every line must
// still come back converted, not just the first chunk.
TEST_F(ReadTextFileTest, LargeFileReadWhole) {
  std::string disk;
  std::string expected;
  for (int i = 0; i < 50000; ++i) {
    const std::string line = "line " + std::to_string(i);
    disk += line + "\r\n";
    expected += line + "\n";
  }
  WriteRawFile(temp_.File("big.txt"), disk);
  std::string text;
  ASSERT_TRUE(ReadTextFile(temp_.File("big.txt"), text));
  EXPECT_EQ(text, expected);
}

// Only regular files are ever opened for reading: a FIFO without a writer would block
// the reader for ever, a folder or a device is no file to read.
TEST_F(ReadTextFileTest, AnythingButARegularFileIsRefusedWithItsReason) {
  ASSERT_EQ(mkfifo(temp_.File("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;
  };
  // A folder fails with EISDIR, a FIFO or a device with EINVAL, and a missing or empty path with
  // ENOENT.
  const Case cases[] = {
      {temp_.File("missing.txt"), ENOENT},
      {temp_.path(), EISDIR},
      {temp_.File("fifo"), EINVAL},
      {"/dev/null", EINVAL},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // errno is cleared first, so a value left over from an earlier case cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(OpenFileForReading(c.path), -1);
    EXPECT_EQ(errno, c.error);
    std::string text = "stale";
    EXPECT_FALSE(ReadTextFile(c.path, text));
    // A refused read still clears the output to empty.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadFileBytes(c.path, text));
  }
}

// Holds an exclusive flock on a file, as another program that is busy with it would.
class ExclusiveLock {
 public:
  // `LOCK_NB` makes a lock that cannot be taken fail the expectation at once instead of hanging
  // the test.
  explicit ExclusiveLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~ExclusiveLock() { Release(); }
  // Closing the descriptor drops the flock; setting `fd_` to -1 makes a second call, such as the
  // destructor after an early release, do nothing.
  void Release() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

TEST_F(ReadTextFileTest, LockedFileIsRetriedForFiveSecondsThenFails) {
  const std::string path = temp_.File("locked.txt");
  WriteRawFile(path, "x\r\n");
  // The reader's pauses must advance this clock, because the elapsed time is read from it: 25 ×
  // 200 ms = 5000 ms, the whole retry span.
  test::ScopedClock clock(2026, 3, 7, 9, 0, 0);
  const auto start = clock.clock().Now();
  ExclusiveLock lock(path);
  std::string text;
  EXPECT_FALSE(ReadTextFile(path, text));
  EXPECT_EQ(clock.clock().Now() - start, std::chrono::milliseconds(25 * 200));
}

// A fixed clock whose third pause lets the other program release the file.
class ReleasingClock : public FixedClock {
 public:
  // Starts at the default time_point and keeps a reference to the lock, so the lock must outlive
  // every use of the clock.
  ReleasingClock(ExclusiveLock& lock)
      : FixedClock(std::chrono::system_clock::time_point{}), lock_(lock) {}
  // The base Sleep moves the fixed time on first; only the third pause releases the lock, so the
  // reader has failed three times before the file frees up.
  void Sleep(std::chrono::milliseconds duration) override {
    FixedClock::Sleep(duration);
    if (++sleeps_ == 3) {
      lock_.Release();
    }
  }
  int sleeps() const { return sleeps_; }

 private:
  ExclusiveLock& lock_;
  int sleeps_ = 0;
};

TEST_F(ReadTextFileTest, FileReleasedDuringTheRetriesIsRead) {
  const std::string path = temp_.File("busy.txt");
  WriteRawFile(path, "ready\r\n");
  ExclusiveLock lock(path);
  auto clock = std::make_shared<ReleasingClock>(lock);
  // `ReadTextFile` picks up the installed clock; `nullptr` uninstalls it right after the read,
  // before the expectations run.
  InstallClock(clock);
  std::string text;
  EXPECT_TRUE(ReadTextFile(path, text));
  InstallClock(nullptr);
  EXPECT_EQ(text, "ready\n");
  // Exactly three pauses means the first attempt after the release succeeded, with no extra wait.
  EXPECT_EQ(clock->sleeps(), 3);
}

class WriteTextFileTest : public TempDirTest {};

// With the third argument true a missing last line end is added ("a\nb" becomes "a\r\nb\r\n").
// With the fourth true the text is appended ("c" lands after the existing bytes with no line end).
// With both false the file is replaced.
TEST_F(WriteTextFileTest, StoresLineEndsAsCrLf) {
  const std::string path = temp_.File("out.txt");
  ASSERT_TRUE(WriteTextFile(path, "a\nb", true, false));
  EXPECT_EQ(ReadRawFile(path), "a\r\nb\r\n");
  ASSERT_TRUE(WriteTextFile(path, "c", false, true));
  EXPECT_EQ(ReadRawFile(path), "a\r\nb\r\nc");
  ASSERT_TRUE(WriteTextFile(path, "new\n", false, false));
  EXPECT_EQ(ReadRawFile(path), "new\r\n");
  std::string text;
  ASSERT_TRUE(ReadTextFile(path, text));
  EXPECT_EQ(text, "new\n");
}

// Neither an empty path nor a path through missing folders works; the parent folders are not
// created.
TEST_F(WriteTextFileTest, UnusablePathsFail) {
  EXPECT_FALSE(WriteTextFile("", "x", false, false));
  EXPECT_FALSE(WriteTextFile(temp_.File("no/such/folder/x.txt"), "x", false, false));
}

class FolderTest : public TempDirTest {};

// True is returned only when a file was actually removed: a missing file, a folder (which stays)
// and a name of 260 extra bytes all give false.
TEST_F(FolderTest, DeleteFileQuietDeletesOnlyExistingFiles) {
  const std::string path = temp_.File("gone.txt");
  WriteRawFile(path, "x");
  EXPECT_TRUE(DeleteFileQuiet(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(DeleteFileQuiet(path));
  EXPECT_FALSE(DeleteFileQuiet(temp_.path()));
  EXPECT_TRUE(IsDirectory(temp_.path()));
  EXPECT_FALSE(DeleteFileQuiet(temp_.path() + std::string(260, 'x')));
}

// The extension matches without regard to case and the names come back sorted bytewise. Hidden
// files and the folder "day.log" are listed, while debug.log, system.log and ".git" never are. "*"
// and "" both list everything, and a missing folder or a file given as the folder gives 0 with the
// stale list cleared.
TEST_F(FolderTest, ListFolderFilesFilters) {
  for (const char* name :
       {"a.log", "B.LOG", "c.txt", "debug.log", "system.log", ".hidden.log", "nolog"}) {
    WriteRawFile(temp_.File(name), "x");
  }
  ASSERT_TRUE(CreateFolder(temp_.File(".git")));
  ASSERT_TRUE(CreateFolder(temp_.File("day.log")));
  TextList out = {"stale"};
  EXPECT_EQ(ListFolderFiles(out, temp_.path(), "log"), 4);
  EXPECT_EQ(out, (TextList{".hidden.log", "B.LOG", "a.log", "day.log"}));
  EXPECT_EQ(ListFolderFiles(out, temp_.path(), "*"), 6);
  EXPECT_EQ(out, (TextList{".hidden.log", "B.LOG", "a.log", "c.txt", "day.log", "nolog"}));
  EXPECT_EQ(ListFolderFiles(out, temp_.path(), ""), 6);
  EXPECT_EQ(ListFolderFiles(out, temp_.File("missing"), "log"), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ListFolderFiles(out, temp_.File("a.log"), "log"), 0);
}

// `FileExists` is false for a folder, and `GetFileSize` gives -1 for a missing file.
// `CreateFolder` builds all missing parents, returns true again when the folder already exists,
// and fails below a regular file or for an empty path.
TEST_F(FolderTest, ExistenceSizeAndFolderCreation) {
  const std::string file = temp_.File("five.txt");
  WriteRawFile(file, "12345");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(IsDirectory(file));
  EXPECT_EQ(GetFileSize(file), 5);
  EXPECT_EQ(GetFileSize(temp_.File("missing")), -1);
  EXPECT_FALSE(FileExists(temp_.path()));
  const std::string nested = temp_.File("x/y/z");
  EXPECT_TRUE(CreateFolder(nested));
  EXPECT_TRUE(IsDirectory(nested));
  EXPECT_TRUE(CreateFolder(nested));
  EXPECT_FALSE(CreateFolder(file + "/sub"));
  EXPECT_FALSE(CreateFolder(""));
}

}  // namespace
}  // namespace krv
