#include "monitor/show_request.h"

#include <sys/stat.h>

#include "system/ini_reader.h"

namespace krv {

int GetShowRequestInterval(ShowRequestReason reason) {
  switch (reason) {
    case ShowRequestReason::kWindowOpened:
      return 200;
    case ShowRequestReason::kClosedToTray:
      return 100;
    case ShowRequestReason::kMinimised:
    case ShowRequestReason::kTrayOpen:
      break;
  }
  return 500;
}

FileStamp GetFileStamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {};
  }
  return {static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
          static_cast<std::int64_t>(info.st_size)};
}

ShowRequestWatcher::ShowRequestWatcher(std::string ini_path) : ini_path_(std::move(ini_path)) {}

bool ShowRequestWatcher::Poll() {
  const FileStamp stamp = GetFileStamp(ini_path_);
  if (stamp == last_stamp_) {
    return false;
  }
  last_stamp_ = stamp;
  CIniReader ini(ini_path_);
  if (ini.GetShowWindow() != "1") {
    return false;
  }
  ini.SetShowWindow("0");
  return true;
}

}  // namespace krv
