// A monitor that runs for days must see bindings that another krvsafe (or the window)
// adds, changes or removes meanwhile: a rebinding hands out a new connection key, and
// the old one in memory would fail every scan from then on. The follower reads the
// configuration file again whenever it has changed since it was last read.
#pragma once

#include <filesystem>
#include <optional>

namespace krv::cli {

class ConfigurationFollower {
 public:
  // Remembers the state of the file as the one already in memory.
  ConfigurationFollower();

  // True when the file changed and was read again. A file that can't be read keeps the
  // configuration in memory as it was.
  bool Refresh();

 private:
  struct Stamp {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  static std::optional<Stamp> ReadStamp();

  std::optional<Stamp> stamp_;
};

}  // namespace krv::cli
