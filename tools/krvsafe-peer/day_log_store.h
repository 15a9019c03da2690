// The peer's daily logs, one text per day (YYYY-MM-DD), kept as files in a folder or,
// without a folder, in memory. Lines use LF line ends; '<', '>' and NUL bytes are
// dropped on the way in because a log travels inside a tag of the reply, whose reader
// stops at the first NUL.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace krv::peer {

class DayLogStore {
 public:
  explicit DayLogStore(std::string folder);

  // False for a date that is not an exact day, or a file that can't be written.
  bool Set(std::string_view date, std::string_view content);
  bool AppendLine(std::string_view date, std::string_view line);
  bool Get(std::string_view date, std::string& content);
  std::vector<std::string> ListDays();

 private:
  std::string PathOf(std::string_view date) const;
  bool Write(std::string_view date, const std::string& content);

  std::string folder_;
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> memory_;
};

// What a log is stored as: CR LF and lone CR become LF; '<', '>' and NUL are removed.
std::string CleanLogText(std::string_view content);

}  // namespace krv::peer
