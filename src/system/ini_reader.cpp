#include "system/ini_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "system/atomic_file.h"

namespace krv {
namespace {

constexpr char kUpTimeSection[] = "UpTime";
constexpr char kServerNoteSection[] = "SvNote";
constexpr char kSystemSection[] = "System";
constexpr char kShowWindowKey[] = "ShowWindow";

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Section and key names compare without regard to ASCII case, as the profile calls do;
// the two bytes of a double-byte character compare exactly, so a trail byte that looks
// like a Latin letter is never folded.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionNameOf(std::string_view line) {
  line = TrimSpaces(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t end = FindText(line, "]");
  return TrimSpaces(end == std::string::npos ? line : line.substr(0, end));
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

std::optional<Entry> EntryOf(std::string_view line) {
  const std::string_view trimmed = TrimSpaces(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const std::size_t equals = FindText(trimmed, "=");
  if (equals == std::string::npos) return std::nullopt;
  return Entry{TrimSpaces(trimmed.substr(0, equals)), TrimSpaces(trimmed.substr(equals + 1))};
}

// False when the file exists but can't be read: a write must then leave it alone rather
// than replace everything in it by the one new value. A missing file reads as empty.
// A folder or a FIFO in its place is such a file: never read, never replaced.
bool ReadLines(const std::string& path, TextList& lines) {
  lines.clear();
  std::string content;
  if (!ReadFileBytes(path, content)) return errno == ENOENT;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// A name whose last byte begins a double-byte character would take the "]" or "=" that
// follows it in the file as its second byte: the line could never be read back.
bool EndsInsideCharacter(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) at += IsLeadByte(text[at]) ? 2 : 1;
  return at > text.size();
}

bool IsUsableSection(std::string_view section) {
  return !section.empty() && !HasLineBreak(section) && !EndsInsideCharacter(section) &&
         FindText(section, "]") == std::string::npos;
}

bool IsUsableKey(std::string_view key) {
  return !key.empty() && !HasLineBreak(key) && !EndsInsideCharacter(key) && key.front() != '[' &&
         key.front() != ';' && FindText(key, "=") == std::string::npos;
}

// Sets key=value in the first section of that name, adding the section or the key as the
// profile calls do. Section and key are usable names.
void PutValue(TextList& lines, std::string_view section, std::string_view key,
              std::string_view value) {
  std::string new_line(key);
  new_line += '=';
  for (const char c : value) new_line += (c == '\r' || c == '\n') ? ' ' : c;

  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size() && header == lines.size(); ++i) {
    const auto name = SectionNameOf(lines[i]);
    if (name && NamesEqual(*name, section)) header = i;
  }
  if (header == lines.size()) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::move(new_line));
    return;
  }
  std::size_t insert_at = header + 1;
  for (std::size_t i = header + 1; i < lines.size() && !SectionNameOf(lines[i]); ++i) {
    if (const auto entry = EntryOf(lines[i]); entry && NamesEqual(entry->key, key)) {
      lines[i] = std::move(new_line);
      return;
    }
    if (!TrimSpaces(lines[i]).empty()) insert_at = i + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(new_line));
}

// Holds an exclusive lock on "<ini>.lock" for one read-modify-write. A lock file of its
// own keeps the lock valid while the ini file itself is replaced by a rename.
class IniWriteLock {
 public:
  explicit IniWriteLock(const std::string& ini_path)
      : fd_(open((ini_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~IniWriteLock() {
    if (fd_ >= 0) close(fd_);
  }
  IniWriteLock(const IniWriteLock&) = delete;
  IniWriteLock& operator=(const IniWriteLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

CIniReader::CIniReader(std::string path) : path_(std::move(path)) {}

std::string CIniReader::ReadValue(std::string_view section, std::string_view key) const {
  section = TrimSpaces(section);
  key = TrimSpaces(key);
  if (!IsUsableSection(section) || !IsUsableKey(key)) return {};
  bool in_section = false;
  TextList lines;
  ReadLines(path_, lines);
  for (const std::string& line : lines) {
    if (const auto name = SectionNameOf(line)) {
      // Only the first section of a name counts, as with the profile calls.
      if (in_section) return {};
      in_section = NamesEqual(*name, section);
      continue;
    }
    if (!in_section) continue;
    if (const auto entry = EntryOf(line); entry && NamesEqual(entry->key, key)) {
      return std::string(entry->value);
    }
  }
  return {};
}

bool CIniReader::WriteValue(std::string_view value, std::string_view key,
                            std::string_view section) {
  return WriteValues({{std::string(section), std::string(key), std::string(value)}});
}

bool CIniReader::WriteValues(const std::vector<IniWrite>& writes) {
  bool all_usable = true;
  std::vector<IniWrite> usable;
  usable.reserve(writes.size());
  for (const IniWrite& write : writes) {
    const std::string_view section = TrimSpaces(write.section);
    const std::string_view key = TrimSpaces(write.key);
    if (!IsUsableSection(section) || !IsUsableKey(key)) {
      all_usable = false;
      continue;
    }
    usable.push_back({std::string(section), std::string(key), write.value});
  }
  if (usable.empty()) return all_usable;

  IniWriteLock lock(path_);
  if (!lock.held()) return false;
  TextList lines;
  if (!ReadLines(path_, lines)) return false;
  // In the order given, each on what the ones before left: the same lines as one
  // read-modify-write per value, with another writer's values kept as the lock found them.
  for (const IniWrite& write : usable) {
    PutValue(lines, write.section, write.key, write.value);
  }

  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  // The scan writes two values per server and cycle: a disk flush each would make a
  // cycle over many servers take seconds, and a contact time lost to a power cut is
  // harmless. The rename still keeps every reader from seeing half a file.
  return ReplaceFileContent(path_, content, FileDurability::kAtomicOnly) && all_usable;
}

std::string CIniReader::GetUpTime(std::string_view server) const {
  return ReadValue(kUpTimeSection, server);
}

bool CIniReader::SetUpTime(std::string_view server, std::string_view time_text) {
  return WriteValue(time_text, server, kUpTimeSection);
}

std::string CIniReader::GetServerNote(std::string_view server) const {
  return ReadValue(kServerNoteSection, server);
}

bool CIniReader::SetServerNote(std::string_view server, std::string_view note) {
  return WriteValue(note, server, kServerNoteSection);
}

std::string CIniReader::GetShowWindow() const {
  return ReadValue(kSystemSection, kShowWindowKey);
}

bool CIniReader::SetShowWindow(std::string_view flag) {
  return WriteValue(flag, kShowWindowKey, kSystemSection);
}

std::string GetSettingsIniPath() {
  return GetAppDir() + "KrvSafeClient.ini";
}

}  // namespace krv
