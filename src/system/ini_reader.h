// The settings ini file with the behaviour of the Windows profile-string calls: a
// missing file, section or key reads as the empty text, and a write creates what is
// missing. Every read-modify-write holds a lock on the file and replaces it atomically,
// so the scan worker, the window thread and a second instance can write at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct IniWrite {
  std::string section;
  std::string key;
  std::string value;
};

class CIniReader {
 public:
  explicit CIniReader(std::string path);

  std::string ReadValue(std::string_view section, std::string_view key) const;
  // Line breaks in the value are replaced by blanks: a value can never forge entries.
  bool WriteValue(std::string_view value, std::string_view key, std::string_view section);
  // Several writes in one read-modify-write under the lock, in the given order; the file
  // ends as after one WriteValue each. False when the file was not written or a write
  // named an unusable section or key (that one is left out, the others are written).
  bool WriteValues(const std::vector<IniWrite>& writes);

  std::string GetUpTime(std::string_view server) const;
  bool SetUpTime(std::string_view server, std::string_view time_text);
  std::string GetServerNote(std::string_view server) const;
  bool SetServerNote(std::string_view server, std::string_view note);
  std::string GetShowWindow() const;
  bool SetShowWindow(std::string_view flag);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// GetAppDir() + "KrvSafeClient.ini".
std::string GetSettingsIniPath();

}  // namespace krv
