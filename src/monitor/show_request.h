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

// The file's modification time in nanoseconds; 0 when it doesn't exist.
std::int64_t GetModificationStamp(const std::string& path);

class ShowRequestWatcher {
 public:
  explicit ShowRequestWatcher(std::string ini_path);

  // One look: true when the file changed and holds the request, which is then answered
  // by writing "0" back. The window stops looking and shows itself.
  bool Poll();

 private:
  std::string ini_path_;
  std::int64_t last_stamp_ = 0;
};

}  // namespace krv
