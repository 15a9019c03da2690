#include "storage/hosts_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/addresses.h"
#include "foundation/clock.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace krv {

namespace {

namespace fs = std::filesystem;

constexpr char kBadAddress[] = "IP地址错误";
constexpr char kNoHostsFile[] = "未找到hosts文件";
constexpr char kBackupFailed[] = "生成Hosts备份文件失败";
constexpr char kSaveFailed[] = "保存Hosts文件失败。";

// A rewritten hosts file of this size or less counts as lost.
constexpr std::int64_t kSmallestSavedSize = 10;
constexpr int kSettleMs = 200;

// Beside the hosts file: "hosts_<random>" + kBackupSuffix for the backup of a rewrite in
// place, "hosts" + kTemporaryInfix + six characters for a file not yet renamed. The fixed
// parts tell them apart from anything else an administrator keeps there, so that only
// the client's own leftovers are ever put back or removed.
constexpr char kBackupSuffix[] = ".krvsafe.bak";
constexpr char kTemporaryInfix[] = ".krvsafe-";

// Other processes editing the same hosts file wait at most this long.
constexpr int kFolderLockTries = 200;
constexpr int kFolderLockPauseMs = 50;

bool IsPlainDnsName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

// The host of a domain as the server lists it: a trailing path or port is dropped; a
// name without a dot is no site name. The list comes from a server, so anything but a
// plain DNS name is refused: it could otherwise put other lines into the hosts file.
std::string HostOfDomain(std::string_view domain) {
  if (domain.find('.') == std::string_view::npos) return {};
  std::string host = TextBefore(domain, "/");
  host = TextBefore(host, ":");
  if (!IsPlainDnsName(host)) return {};
  return host;
}

std::string Lowered(std::string text) {
  ToLowerText(text);
  return text;
}

// One line of the file without its line end, and that line end as the file has it.
struct HostsLine {
  std::string text;
  std::string_view end;  // "\r\n", "\n", or empty for a last line without one
};

// The file's lines, empty ones left out, and the line end that new lines take: the
// file's own (its first line end), LF for a file that has none.
struct HostsContent {
  std::vector<HostsLine> lines;
  std::string_view style = "\n";
};

HostsContent SplitHostsText(std::string_view bytes) {
  HostsContent content;
  bool style_found = false;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view text = bytes.substr(0, newline);
    std::string_view end;
    if (newline != std::string_view::npos) {
      end = "\n";
      if (text.ends_with('\r')) {
        text.remove_suffix(1);
        end = "\r\n";
      }
      if (!style_found) content.style = end;
      style_found = true;
    }
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    if (!text.empty()) content.lines.push_back({std::string(text), end});
  }
  return content;
}

// Lines not touched keep their bytes; a last line without a line end gets the file's
// one when a line follows it now. No line is added at the end.
std::string JoinHostsLines(const HostsContent& content) {
  std::string text;
  for (std::size_t i = 0; i < content.lines.size(); ++i) {
    const HostsLine& line = content.lines[i];
    text += line.text;
    text += (line.end.empty() && i + 1 < content.lines.size()) ? content.style : line.end;
  }
  return text;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  ::close(fd);
  return synced;
}

std::string FolderOf(const std::string& path) {
  return fs::path(path).parent_path().string();
}

// A new file beside path: "<path>.krvsafe-XXXXXX", opened for writing.
int CreateTemporaryBeside(const std::string& path, std::string& name) {
  std::string pattern = path + kTemporaryInfix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) name = buffer.data();
  return fd;
}

bool WriteAndSync(int fd, std::string_view data) {
  return WriteToDescriptor(fd, data) && fsync(fd) == 0;
}

// The backup, made whole under a temporary name and then renamed, so that a file with a
// backup's name is always a complete copy: an interrupted copy is never put back.
bool MakeBackup(const std::string& hosts, const std::string& backup) {
  std::string bytes;
  if (!ReadFileBytes(hosts, bytes)) return false;
  std::string temporary;
  const int fd = CreateTemporaryBeside(hosts, temporary);
  if (fd < 0) return false;
  const bool written = WriteAndSync(fd, bytes);
  if (::close(fd) != 0 || !written || rename(temporary.c_str(), backup.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The real file behind the hosts path (the rename must replace the file, not a link to
// it); false when there is no regular file.
bool ResolveHostsPath(const std::string& hosts_path, std::string& path) {
  char resolved[PATH_MAX];
  if (hosts_path.empty() || realpath(hosts_path.c_str(), resolved) == nullptr) return false;
  path = resolved;
  return FileExists(path);
}

// An exclusive lock on the folder of the hosts file for one whole change, so that two
// processes never rewrite it at once and a backup being used is never taken for a
// leftover. Folders can be locked without creating anything beside the hosts file.
class HostsFolderLock {
 public:
  explicit HostsFolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    for (int attempt = 0; attempt < kFolderLockTries; ++attempt) {
      if (attempt > 0) SleepMs(kFolderLockPauseMs);
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
    }
  }
  ~HostsFolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HostsFolderLock(const HostsFolderLock&) = delete;
  HostsFolderLock& operator=(const HostsFolderLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace

bool WriteHostsText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  const bool written = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && WriteAndSync(fd, text);
  return ::close(fd) == 0 && written;
}

HostsReplacement ReplaceHostsFile(const std::string& path, const std::string& text) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return HostsReplacement::kFailed;
  }
  std::string temporary;
  const int fd = CreateTemporaryBeside(path, temporary);
  if (fd < 0) return HostsReplacement::kImpossible;
  // A new file that can't have the old one's owner and mode must not take its place.
  if (fchown(fd, status.st_uid, status.st_gid) != 0 || fchmod(fd, status.st_mode & 07777) != 0) {
    ::close(fd);
    unlink(temporary.c_str());
    return HostsReplacement::kImpossible;
  }
  const bool written = WriteAndSync(fd, text);
  if (::close(fd) != 0 || !written) {
    unlink(temporary.c_str());
    return HostsReplacement::kFailed;
  }
  // A hosts file that is a mount point (EBUSY) can't be replaced by a rename.
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return HostsReplacement::kImpossible;
  }
  SyncFolder(FolderOf(path));
  return HostsReplacement::kReplaced;
}

CKrvFile::CKrvFile() : CKrvFile(GetSystemDir() + "hosts") {}

CKrvFile::CKrvFile(std::string hosts_path, HostsWriter writer, HostsReplacer replacer)
    : hosts_path_(std::move(hosts_path)), writer_(writer), replacer_(replacer) {}

std::string CKrvFile::BindHosts(const std::string& ip, const std::string& domains) {
  if (!IsValidIPv4(ip)) return kBadAddress;
  TextList names;
  SplitText(domains, "|", names, true, 2);
  std::string path;
  if (!ResolveHostsPath(hosts_path_, path)) return kNoHostsFile;
  const HostsFolderLock lock(FolderOf(path));
  if (!lock.held() || !RestoreLocked(path)) return kSaveFailed;
  // A file that can't be read must not be taken for an empty one: the rewrite would
  // then drop every line it holds.
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return kNoHostsFile;
  HostsContent content = SplitHostsText(bytes);

  bool changed = false;
  for (const std::string& name : names) {
    const std::string host = HostOfDomain(name);
    if (host.empty()) continue;
    const std::string entry = Lowered(ip + "\t" + host);
    const bool present =
        std::any_of(content.lines.begin(), content.lines.end(),
                    [&](const HostsLine& line) { return Lowered(line.text) == entry; });
    if (!present) {
      content.lines.push_back({entry, content.style});
      changed = true;
    }
  }
  if (!changed) return {};
  return Rewrite(path, JoinHostsLines(content));
}

std::string CKrvFile::UnbindHosts(const std::string& domains) {
  TextList names;
  SplitText(Lowered(domains), "|", names, true, 2);
  std::string path;
  if (!ResolveHostsPath(hosts_path_, path)) return kNoHostsFile;
  const HostsFolderLock lock(FolderOf(path));
  if (!lock.held() || !RestoreLocked(path)) return kSaveFailed;
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return kNoHostsFile;
  HostsContent content = SplitHostsText(bytes);

  bool changed = false;
  for (const std::string& name : names) {
    const std::string host = HostOfDomain(name);
    if (host.empty()) continue;
    const auto match =
        std::find_if(content.lines.begin(), content.lines.end(), [&](const HostsLine& line) {
          TextList parts;
          return SplitText(line.text, "\t", parts, true, 2) == 2 && Lowered(parts[1]) == host;
        });
    if (match != content.lines.end()) {
      content.lines.erase(match);
      changed = true;
    }
  }
  if (!changed) return {};
  return Rewrite(path, JoinHostsLines(content));
}

bool CKrvFile::RestoreInterruptedRewrite() const {
  std::string path;
  if (!ResolveHostsPath(hosts_path_, path)) return true;
  const HostsFolderLock lock(FolderOf(path));
  return lock.held() && RestoreLocked(path);
}

std::string CKrvFile::Rewrite(const std::string& path, const std::string& content) const {
  // What the check after a rewrite would find too small, and put back.
  if (static_cast<std::int64_t>(content.size()) <= kSmallestSavedSize) return kSaveFailed;
  switch (replacer_(path, content)) {
    case HostsReplacement::kReplaced:
      return {};
    case HostsReplacement::kFailed:
      return kSaveFailed;
    case HostsReplacement::kImpossible:
      break;
  }
  return RewriteUnderBackup(path, content);
}

std::string CKrvFile::RewriteUnderBackup(const std::string& path,
                                         const std::string& content) const {
  const std::string backup = path + "_" + MakeRandomText() + kBackupSuffix;
  unlink(backup.c_str());
  if (!MakeBackup(path, backup)) return kBackupFailed;

  const bool written = writer_(path, content);
  // The write is judged by what the file holds a moment later, not by the writer alone.
  SleepMs(kSettleMs);
  if (written && GetFileSize(path) > kSmallestSavedSize) {
    unlink(backup.c_str());
    return {};
  }
  std::string saved;
  if (ReadFileBytes(backup, saved) && WriteHostsText(path, saved)) unlink(backup.c_str());
  return kSaveFailed;
}

bool CKrvFile::RestoreLocked(const std::string& path) const {
  const fs::path hosts(path);
  const std::string name = hosts.filename().string();
  std::vector<fs::directory_entry> backups;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(hosts.parent_path(), error)) {
    const std::string other = entry.path().filename().string();
    if (other.starts_with(name + kTemporaryInfix)) {
      unlink(entry.path().c_str());
    } else if (other.starts_with(name + "_") && other.ends_with(kBackupSuffix)) {
      backups.push_back(entry);
    }
  }
  if (error) return false;
  if (backups.empty()) return true;
  // Several leftovers: the latest holds the file as it was before the last rewrite.
  const auto latest =
      std::max_element(backups.begin(), backups.end(),
                       [](const fs::directory_entry& a, const fs::directory_entry& b) {
                         std::error_code ignored;
                         return a.last_write_time(ignored) < b.last_write_time(ignored);
                       });
  std::string saved;
  if (!ReadFileBytes(latest->path().string(), saved)) return false;
  const HostsReplacement replaced = replacer_(path, saved);
  if (replaced == HostsReplacement::kFailed ||
      (replaced == HostsReplacement::kImpossible && !WriteHostsText(path, saved))) {
    return false;
  }
  for (const fs::directory_entry& backup : backups) unlink(backup.path().c_str());
  return true;
}

}  // namespace krv
