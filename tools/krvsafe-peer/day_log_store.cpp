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

constexpr std::string_view kLogSuffix = ".log";

bool ReadFileBytes(const std::string& path, std::string& content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  content.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  content.resize(done);
  return true;
}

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
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string CleanLogText(std::string_view content) {
  std::string clean(content.size(), '\0');
  char* out = clean.data();
  const std::size_t size = content.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = content[i];
    if (c == '\r') {
      if (i + 1 == size || content[i + 1] != '\n') {
        *out++ = '\n';
      }
    } else if (c != '<' && c != '>' && c != '\0') {
      *out++ = c;
    }
  }
  clean.resize(static_cast<std::size_t>(out - clean.data()));
  return clean;
}

DayLogStore::DayLogStore(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') {
    folder_.push_back('/');
  }
}

std::string DayLogStore::PathOf(std::string_view date) const {
  return folder_ + std::string(date) + std::string(kLogSuffix);
}

bool DayLogStore::Write(std::string_view date, const std::string& content) {
  if (folder_.empty()) {
    memory_.insert_or_assign(std::string(date), content);
    return true;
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

bool DayLogStore::AppendLine(std::string_view date, std::string_view line) {
  if (!IsValidDayText(date)) {
    return false;
  }
  const std::string entry = CleanLogText(line) + "\n";
  std::lock_guard guard(mutex_);
  if (folder_.empty()) {
    memory_[std::string(date)] += entry;
    return true;
  }
  if (!CreateFolder(folder_)) {
    return false;
  }
  const int fd = ::open(PathOf(date).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const bool written =
      ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  return ::close(fd) == 0 && written;
}

bool DayLogStore::Get(std::string_view date, std::string& content) {
  if (!IsValidDayText(date)) {
    return false;
  }
  std::lock_guard guard(mutex_);
  if (folder_.empty()) {
    const auto found = memory_.find(date);
    if (found == memory_.end()) {
      return false;
    }
    content = found->second;
    return true;
  }
  return ReadFileBytes(PathOf(date), content);
}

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
