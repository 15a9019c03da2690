// The show request between instances and from the tray: "1" under [System] ShowWindow of
// the settings ini file asks the running main window to show itself. The window looks
// at it on a timer, and reads it only when the file changed since its last look.
#pragma once

#include <cstdint>
#include <string>

namespace krv {

// Why the window starts looking for show requests, and how often it then looks.
enum class ShowRequestReason {
  kWindowOpened,  // 200 ms
  kClosedToTray,  // 100 ms
  kMinimised,     // 500 ms
  kTrayOpen,      // 500 ms: the tray's "打开Tesmo" wrote the request itself
};
int GetShowRequestInterval(ShowRequestReason reason);

// What tells one version of the file from the next: its modification time, and since
// every write replaces the file, its inode and size too (two writes within one tick of
// the file system's clock still differ). All zero when the file doesn't exist.
struct FileStamp {
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp GetFileStamp(const std::string& path);

class ShowRequestWatcher {
 public:
  explicit ShowRequestWatcher(std::string ini_path);

  // One look: true when the file changed and holds the request, which is then answered
  // by writing "0" back. The window stops looking and shows itself.
  bool Poll();

 private:
  std::string ini_path_;
  FileStamp last_stamp_;
};

}  // namespace krv
