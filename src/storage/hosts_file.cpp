#include "storage/hosts_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "foundation/addresses.h"
#include "foundation/clock.h"
#include "foundation/files.h"
#include "foundation/paths.h"

namespace krv {

namespace {

constexpr char kBadAddress[] = "IP地址错误";
constexpr char kNoHostsFile[] = "未找到hosts文件";
constexpr char kBackupFailed[] = "生成Hosts备份文件失败";
constexpr char kSaveFailed[] = "保存Hosts文件失败。";

// A rewritten hosts file of this size or less counts as lost.
constexpr std::int64_t kSmallestSavedSize = 10;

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

// Byte copy that overwrites the target in place, so a restored hosts file keeps its
// owner and permissions.
bool CopyFileBytes(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!WriteToDescriptor(out, std::string_view(buffer, static_cast<std::size_t>(got)))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ::close(out) == 0 && ok;
}

}  // namespace

bool WriteHostsText(const std::string& path, const std::string& text) {
  return WriteTextFile(path, text, true, false);
}

CKrvFile::CKrvFile() : CKrvFile(GetSystemDir() + "hosts") {}

CKrvFile::CKrvFile(std::string hosts_path, HostsWriter writer)
    : hosts_path_(std::move(hosts_path)), writer_(writer) {}

std::string CKrvFile::BindHosts(const std::string& ip, const std::string& domains) {
  if (!IsValidIPv4(ip)) return kBadAddress;
  TextList names;
  SplitText(domains, "|", names, true, 2);
  TextList lines;
  if (std::string error = ReadHostsLines(lines); !error.empty()) return error;

  bool changed = false;
  for (const std::string& name : names) {
    const std::string host = HostOfDomain(name);
    if (host.empty()) continue;
    const std::string entry = Lowered(ip + "\t" + host);
    const bool present = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return Lowered(line) == entry;
    });
    if (!present) {
      lines.push_back(entry);
      changed = true;
    }
  }
  if (!changed) return {};
  return RewriteUnderBackup(lines);
}

std::string CKrvFile::UnbindHosts(const std::string& domains) {
  TextList names;
  SplitText(Lowered(domains), "|", names, true, 2);
  TextList lines;
  if (std::string error = ReadHostsLines(lines); !error.empty()) return error;

  bool changed = false;
  for (const std::string& name : names) {
    const std::string host = HostOfDomain(name);
    if (host.empty()) continue;
    const auto match = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      TextList parts;
      return SplitText(line, "\t", parts, true, 2) == 2 && Lowered(parts[1]) == host;
    });
    if (match != lines.end()) {
      lines.erase(match);
      changed = true;
    }
  }
  if (!changed) return {};
  return RewriteUnderBackup(lines);
}

std::string CKrvFile::ReadHostsLines(TextList& lines) const {
  // A file that can't be read must not be taken for an empty one: the rewrite would
  // then drop every line it holds.
  std::string text;
  if (!FileExists(hosts_path_) || !ReadTextFile(hosts_path_, text)) return kNoHostsFile;
  SplitText(text, "\n", lines, true, 1);
  return {};
}

std::string CKrvFile::RewriteUnderBackup(const TextList& lines) const {
  std::string content;
  for (const std::string& line : lines) content.append(line).append("\n");

  const std::string backup = hosts_path_ + "_" + MakeRandomText() + ".bak";
  DeleteFileQuiet(backup);
  if (!CopyFileBytes(hosts_path_, backup)) {
    DeleteFileQuiet(backup);
    return kBackupFailed;
  }

  const bool written = writer_(hosts_path_, content);
  // The write is judged by what the file holds a moment later, not by the writer alone.
  SleepMs(200);
  if (written && GetFileSize(hosts_path_) > kSmallestSavedSize) {
    DeleteFileQuiet(backup);
    return {};
  }
  if (CopyFileBytes(backup, hosts_path_)) DeleteFileQuiet(backup);
  return kSaveFailed;
}

}  // namespace krv
