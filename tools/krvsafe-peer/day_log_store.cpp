/*
 * Keeps one log text per day, either as "<date>.log" files in a folder or, when the folder is
 * empty, as shared entries in memory. Set, AppendLine and Get refuse a date that IsValidDayText
 * rejects, and every public method takes the mutex before touching the folder, the map or the
 * cache. Text is cleaned by CleanLogText on the way in, and file content is cleaned in place by
 * CleanBytes when it is read. In folder mode, Get goes through ReadFileLog, which reuses a cached
 * log while the file's signature is unchanged. Each write or append drops that day's cache entry.
 */
#include "krvsafe-peer/day_log_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/datetime.h"
#include "foundation/files.h"

namespace krv::peer {
namespace {

// ListDays reports only names that are exactly ten day characters followed by this suffix.
constexpr std::string_view kLogSuffix = ".log";

// Cache limits: at most 8 files and 64 MiB (64 << 20 = 67,108,864 bytes) of text in all. A single
// log over the byte limit is never cached.
constexpr std::size_t kCachedFiles = 8;
constexpr std::size_t kCachedBytes = std::size_t{64} << 20;

// Reads the rest of an open file whose size fstat gave.
bool ReadOpenFile(int fd, std::size_t size, std::string& content) {
  // Sized to what fstat reported. If the file shrank meanwhile, the loop stops at end of file and
  // the string is trimmed to the bytes actually read. If it grew, only the reported size is read.
  content.resize(size);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    // A read of zero bytes is end of file, not an error.
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  content.resize(done);
  return true;
}

// Folds a timespec into one count so signatures compare as plain integers: 2 s and 5 ns give
// 2000000005.
long long Nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

// Writes the clean form of in[0, size) to out, which may be in itself: the clean form is
// never longer, so no byte is overwritten before it is read.
char* CleanBytes(const char* in, std::size_t size, char* out) {
  // Each input byte yields at most one output byte, which is what makes in-place use work. Trace:
  // "a\r\nb\rc<d>" becomes "a\nb\ncd". The CR before LF is dropped and the LF kept, the lone CR
  // becomes LF, and the brackets vanish.
  for (std::size_t i = 0; i < size; ++i) {
    const char c = in[i];
    // A CR as the very last byte counts as lone and becomes LF.
    if (c == '\r') {
      if (i + 1 == size || in[i + 1] != '\n') {
        *out++ = '\n';
      }
    } else if (c != '<' && c != '>' && c != '\0') {
      *out++ = c;
    }
  }
  return out;
}

// Writes path + ".tmp" and renames it over path, so a reader opening the path gets either the old
// file or the whole new one. On any failure the temporary file is removed and the target is left
// as it was.
bool WriteFileBytes(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // close can report a deferred write error, so its result is checked before the rename.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string CleanLogText(std::string_view content) {
  // Allocates the full input size, then shrinks to the end pointer that CleanBytes returns.
  std::string clean(content.size(), '\0');
  clean.resize(static_cast<std::size_t>(CleanBytes(content.data(), content.size(), clean.data()) -
                                        clean.data()));
  return clean;
}

std::shared_ptr<const DayLog> MakeDayLog(std::string clean_text) {
  auto log = std::make_shared<DayLog>();
  // Counts LF bytes. A text that does not end in LF holds one line more than this count.
  log->line_ends = static_cast<std::size_t>(std::count(clean_text.begin(), clean_text.end(), '\n'));
  log->text = std::move(clean_text);
  return log;
}

DayLogStore::DayLogStore(std::string folder) : folder_(std::move(folder)) {
  // The trailing slash lets PathOf simply concatenate. An empty folder stays empty and selects
  // memory mode.
  if (!folder_.empty() && folder_.back() != '/') {
    folder_.push_back('/');
  }
}

std::string DayLogStore::PathOf(std::string_view date) const {
  return folder_ + std::string(date) + std::string(kLogSuffix);
}

// Called with mutex_ held and with already cleaned content. Memory mode installs a new DayLog
// instead of editing the old one, so replies still holding the old pointer keep their text. Folder
// mode drops the cache entry and rewrites the whole file through WriteFileBytes.
bool DayLogStore::Write(std::string_view date, std::string content) {
  if (folder_.empty()) {
    memory_.insert_or_assign(std::string(date), MakeDayLog(std::move(content)));
    return true;
  }
  if (const auto cached = cache_.find(date); cached != cache_.end()) {
    cache_.erase(cached);
  }
  return CreateFolder(folder_) && WriteFileBytes(PathOf(date), content);
}

bool DayLogStore::Set(std::string_view date, std::string_view content) {
  if (!IsValidDayText(date)) {
    return false;
  }
  std::lock_guard guard(mutex_);
  return Write(date, CleanLogText(content));
}

// In memory mode the old text and the new entry are copied into a fresh string, so each append
// costs the size of the whole day. Folder mode appends to the file with O_APPEND.
bool DayLogStore::AppendLine(std::string_view date, std::string_view line) {
  if (!IsValidDayText(date)) {
    return false;
  }
  // CleanLogText keeps LF and turns CR into LF, so one call can add several lines.
  const std::string entry = CleanLogText(line) + "\n";
  std::lock_guard guard(mutex_);
  if (folder_.empty()) {
    const auto found = memory_.find(date);
    std::string text;
    if (found != memory_.end()) {
      text.reserve(found->second->text.size() + entry.size());
      text.append(found->second->text);
    }
    text += entry;
    return Write(date, std::move(text));
  }
  if (const auto cached = cache_.find(date); cached != cache_.end()) {
    cache_.erase(cached);
  }
  if (!CreateFolder(folder_)) {
    return false;
  }
  const int fd = ::open(PathOf(date).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  // A single write call; it counts as written only when that one call took every byte.
  const bool written =
      ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  // The descriptor is closed even after a short write. The result is true only when both the write
  // and the close succeeded.
  return ::close(fd) == 0 && written;
}

std::shared_ptr<const DayLog> DayLogStore::Get(std::string_view date) {
  if (!IsValidDayText(date)) {
    return nullptr;
  }
  std::lock_guard guard(mutex_);
  if (folder_.empty()) {
    const auto found = memory_.find(date);
    return found != memory_.end() ? found->second : nullptr;
  }
  return ReadFileLog(date);
}

std::shared_ptr<const DayLog> DayLogStore::ReadFileLog(std::string_view date) {
  // A missing file gives null, just as a missing entry does in memory mode.
  const int fd = ::open(PathOf(date).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat info {};
  // Only regular files are served; a directory or device with a log's name gives null.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Taken before reading: a change made while the file is read shows at the next fetch.
  const FileSignature signature{info.st_dev, info.st_ino, static_cast<long long>(info.st_size),
                                Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  // A hit needs the same device, inode, size, modification time and change time. A difference in
  // any of them rereads the file.
  if (const auto cached = cache_.find(date);
      cached != cache_.end() && cached->second.signature == signature) {
    ::close(fd);
    // Marks the entry as the most recently used.
    cached->second.last_used = ++uses_;
    return cached->second.log;
  }
  std::string text;
  const bool read = ReadOpenFile(fd, static_cast<std::size_t>(info.st_size), text);
  ::close(fd);
  if (!read) {
    return nullptr;
  }
  text.resize(
      static_cast<std::size_t>(CleanBytes(text.data(), text.size(), text.data()) - text.data()));
  std::shared_ptr<const DayLog> log = MakeDayLog(std::move(text));
  KeepInCache(date, signature, log);
  return log;
}

void DayLogStore::KeepInCache(std::string_view date, const FileSignature& signature,
                              std::shared_ptr<const DayLog> log) {
  // An oversized log is still returned, but it is read and cleaned again on every fetch.
  if (log->text.size() > kCachedBytes) {
    return;
  }
  cache_.insert_or_assign(std::string(date), CachedFile{signature, std::move(log), ++uses_});
  // The least recently used files go first once the cache holds too many or too much.
  for (;;) {
    // Each pass adds up the bytes and finds the smallest last_used, then erases that one entry.
    // Passes repeat until both limits hold: nine cached files fit in two passes, one erase and one
    // check. The new entry carries the largest counter and alone fits the byte limit, so it is
    // never the one evicted.
    std::size_t bytes = 0;
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      bytes += it->second.log->text.size();
      if (it->second.last_used < oldest->second.last_used) {
        oldest = it;
      }
    }
    if (cache_.size() <= kCachedFiles && bytes <= kCachedBytes) {
      return;
    }
    cache_.erase(oldest);
  }
}

// Memory mode lists the map keys, already sorted. Folder mode sorts because readdir order is
// unspecified, and an unreadable folder gives an empty list.
std::vector<std::string> DayLogStore::ListDays() {
  std::lock_guard guard(mutex_);
  std::vector<std::string> days;
  if (folder_.empty()) {
    for (const auto& [day, content] : memory_) {
      days.push_back(day);
    }
    return days;
  }
  DIR* folder = ::opendir(folder_.c_str());
  if (folder == nullptr) {
    return days;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    // Files named "<day>.log.tmp" by WriteFileBytes are skipped by both the length test and the
    // suffix test.
    if (name.size() == 10 + kLogSuffix.size() && name.ends_with(kLogSuffix) &&
        IsValidDayText(name.substr(0, 10))) {
      days.emplace_back(name.substr(0, 10));
    }
  }
  ::closedir(folder);
  std::sort(days.begin(), days.end());
  return days;
}

}  // namespace krv::peer
