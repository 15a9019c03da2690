// The peer's daily logs, one text per day (YYYY-MM-DD), kept as files in a folder or,
// without a folder, in memory. Lines use LF line ends; '<', '>' and NUL bytes are
// dropped on the way in because a log travels inside a tag of the reply, whose reader
// stops at the first NUL. A file that reached the folder some other way is cleaned the
// same way when it is read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace krv::peer {

// One day's log as it is sent: the clean text and how many line ends it holds.
struct DayLog {
  std::string text;
  std::size_t line_ends = 0;
};

class DayLogStore {
 public:
  explicit DayLogStore(std::string folder);

  // False for a date that is not an exact day, or a file that can't be written.
  bool Set(std::string_view date, std::string_view content);
  bool AppendLine(std::string_view date, std::string_view line);
  // The log of the day, or null when there is none. The text is shared, not copied: a
  // log of many megabytes fetched again and again is read and cleaned once while its
  // file stays the same.
  std::shared_ptr<const DayLog> Get(std::string_view date);
  std::vector<std::string> ListDays();

 private:
  // What tells a file apart from its earlier versions.
  struct FileSignature {
    dev_t device = 0;
    ino_t inode = 0;
    long long size = -1;
    long long modified_ns = 0;
    long long changed_ns = 0;
    bool operator==(const FileSignature&) const = default;
  };
  struct CachedFile {
    FileSignature signature;
    std::shared_ptr<const DayLog> log;
    std::uint64_t last_used = 0;
  };

  std::string PathOf(std::string_view date) const;
  bool Write(std::string_view date, std::string content);
  std::shared_ptr<const DayLog> ReadFileLog(std::string_view date);
  void KeepInCache(std::string_view date, const FileSignature& signature,
                   std::shared_ptr<const DayLog> log);

  std::string folder_;
  std::mutex mutex_;
  // Without a folder: the logs themselves. An entry is replaced, never changed, so a
  // reply still being sent keeps the text it started with.
  std::map<std::string, std::shared_ptr<const DayLog>, std::less<>> memory_;
  // With a folder: the files read last.
  std::map<std::string, CachedFile, std::less<>> cache_;
  std::uint64_t uses_ = 0;
};

// What a log is stored as: CR LF and lone CR become LF; '<', '>' and NUL are removed.
std::string CleanLogText(std::string_view content);

// A cleaned text as a day log, its line ends counted.
std::shared_ptr<const DayLog> MakeDayLog(std::string clean_text);

}  // namespace krv::peer
