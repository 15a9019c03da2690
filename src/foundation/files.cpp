/*
 * Reads and writes files with POSIX calls. OpenFileForReading is the single opening step for
 * reads. ReadFileBytes returns the raw bytes, while ReadTextFile first waits out another process's
 * exclusive flock through OpenUnlocked and then turns CR LF into LF. WriteTextFile does the
 * reverse, storing each LF as CR LF, so a text written and read back keeps its lines.
 * FileDescriptor closes each descriptor on every return path.
 */
#include "foundation/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/clock.h"

namespace krv {
namespace {

// Used by OpenUnlocked. Its waits go through SleepMs, so a test clock skips them.
constexpr int kLockedRetries = 25;
constexpr int kLockedRetryMs = 200;
constexpr std::size_t kMaxPathLength = 260;

// Closes the descriptor when it goes out of scope (which also drops its flock).
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens the file for reading once no other process holds an exclusive lock on it. Linux
// has no sharing violations; an advisory lock is how another program says it is busy.
int OpenUnlocked(const std::string& path) {
  // Attempts 0 to 25 make 26 opens with a 200 ms sleep between each, about 5 s in all. The
  // descriptor is closed before each wait because flock is held per open file. Errors other than
  // EWOULDBLOCK end the loop at once.
  for (int attempt = 0;; ++attempt) {
    const int fd = OpenFileForReading(path);
    if (fd < 0) {
      return -1;
    }
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
      return fd;
    }
    const int error = errno;
    close(fd);
    if (error != EWOULDBLOCK || attempt == kLockedRetries) {
      return -1;
    }
    SleepMs(kLockedRetryMs);
  }
}

bool ReadAll(int fd, std::string& data) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    // The extra byte leaves room for the LF that NormalizeLineEnds may append. Data is appended
    // to, so callers pass it empty.
    data.reserve(static_cast<std::size_t>(info.st_size) + 1);
  }
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) {
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data.append(chunk, static_cast<std::size_t>(got));
  }
}

// Turns CR LF line ends into LF in place and ends the last line with LF.
void NormalizeLineEnds(std::string& data) {
  // write never passes read, since only a CR right before an LF is dropped, so bytes only move
  // left within the same buffer. "a\r\nb" becomes "a\nb\n"; an empty file stays empty, and a lone
  // CR elsewhere is kept.
  std::size_t write = 0;
  std::size_t read = 0;
  while (read < data.size()) {
    const void* found = std::memchr(data.data() + read, '\n', data.size() - read);
    if (found == nullptr) {
      std::memmove(data.data() + write, data.data() + read, data.size() - read);
      write += data.size() - read;
      data.resize(write);
      data.push_back('\n');
      return;
    }
    const auto line_end = static_cast<std::size_t>(static_cast<const char*>(found) - data.data());
    std::size_t content_end = line_end;
    if (content_end > read && data[content_end - 1] == '\r') {
      --content_end;
    }
    std::memmove(data.data() + write, data.data() + read, content_end - read);
    write += content_end - read;
    data[write++] = '\n';
    read = line_end + 1;
  }
  data.resize(write);
}

bool EndsWithExtension(const std::string& name, const std::string& extension) {
  // The name must hold a dot plus the extension: "x.TXT" matches "txt", but "txt" alone does not.
  if (name.size() < extension.size() + 1) {
    return false;
  }
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') {
    return false;
  }
  // Windows matches file patterns without regard to case; the stored names came from there.
  return std::equal(extension.begin(), extension.end(), name.begin() + dot + 1, [](char a, char b) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(a) == lower(b);
  });
}

// EISDIR for a folder, EINVAL for any other kind that isn't a regular file.
int NotRegularFileError(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

int OpenFileForReading(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) {
    return -1;
  }
  if (!S_ISREG(before.st_mode)) {
    errno = NotRegularFileError(before.st_mode);
    return -1;
  }
  // Non-blocking and checked again on the descriptor: the name may have been replaced by
  // a FIFO between the two looks, and opening one must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    // The error is saved before close, which may change errno.
    const int error = S_ISREG(opened.st_mode) ? errno : NotRegularFileError(opened.st_mode);
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool ReadFileBytes(const std::string& path, std::string& data) {
  data.clear();
  const FileDescriptor fd(OpenFileForReading(path));
  return fd.get() >= 0 && ReadAll(fd.get(), data);
}

bool ReadTextFile(const std::string& path, std::string& text) {
  text.clear();
  if (path.empty()) {
    return false;
  }
  const FileDescriptor fd(OpenUnlocked(path));
  if (fd.get() < 0) {
    return false;
  }
  std::string data;
  // Data goes to a local string first, so text stays empty when reading fails.
  if (!ReadAll(fd.get(), data)) {
    return false;
  }
  NormalizeLineEnds(data);
  text = std::move(data);
  return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, bool add_newline,
                   bool append) {
  if (path.empty()) {
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  // The process umask reduces 0666. Without append, O_TRUNC empties an existing file.
  const FileDescriptor fd(open(path.c_str(), flags, 0666));
  if (fd.get() < 0) {
    return false;
  }
  const std::size_t newlines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (add_newline ? 1 : 0);
  std::string disk;
  // Each LF grows by one byte, so this reserve covers the whole result in one allocation. "a\nb"
  // with add_newline is stored as "a\r\nb\r\n".
  disk.reserve(text.size() + 2 * newlines);
  for (const char c : text) {
    if (c == '\n') {
      disk.push_back('\r');
    }
    disk.push_back(c);
  }
  if (add_newline) {
    disk.append("\r\n");
  }
  return WriteToDescriptor(fd.get(), disk);
}

bool DeleteFileQuiet(const std::string& path) {
  // FileExists admits only regular files, so a folder or a missing path returns false without
  // reaching unlink.
  if (path.empty() || path.size() > kMaxPathLength || !FileExists(path)) {
    return false;
  }
  return unlink(path.c_str()) == 0;
}

int ListFolderFiles(TextList& out, const std::string& folder, const std::string& extension) {
  out.clear();
  if (folder.empty() || !IsDirectory(folder)) {
    return 0;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return 0;
  }
  const bool all = extension.empty() || extension == "*";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "debug.log" || name == "system.log") {
      continue;
    }
    // Only names starting with "." that are folders are skipped, which covers "." and "..". Dot
    // files stay in, and folders whose names match the extension are listed too.
    if (name[0] == '.') {
      bool is_folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info {};
        // Some file systems leave d_type unknown. fstatat on the open folder then decides,
        // following symbolic links.
        is_folder = fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
      }
      if (is_folder) {
        continue;
      }
    }
    if (all || EndsWithExtension(name, extension)) {
      out.push_back(name);
    }
  }
  closedir(dir);
  // readdir has no order of its own; callers get the names sorted.
  std::sort(out.begin(), out.end());
  return static_cast<int>(out.size());
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::int64_t GetFileSize(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

bool CreateFolder(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  std::error_code error;
  // A failure is not reported here. The result is whether the folder exists afterwards, so an
  // existing folder gives true.
  std::filesystem::create_directories(path, error);
  return IsDirectory(path);
}

bool WriteToDescriptor(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t done = write(fd, data.data(), data.size());
    if (done < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A short write removes only what was written; the rest is sent on the next round.
    data.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

}  // namespace krv
