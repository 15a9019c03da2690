// The machine identity from which the configuration file's key is derived, so that a
// copied file can't be read on another computer. On Linux the Windows sources map as
// follows, chosen once here:
//   product id  the first line of /etc/machine-id (blanks around it removed), read-only
//               and readable by every account, so every user of a machine gets the same
//               identity; shorter than 3 characters or unreadable: the fixed text
//               "00000-640-9722366-00000";
//   stamp       GetFileStamp of the system folder (GetSystemDir(), "/etc/"): weekday,
//               month, day, hour and minute of its creation time; "14700" when it is
//               unreadable or its file system keeps no creation time (the change time
//               that would stand in for it moves with every file added to the folder);
//   size        total size of the file system holding the system drive (statvfs on
//               GetSystemDrive(), "/") divided by 1,024,000, in decimal; "24400" when it
//               can't be read.
// identity = "1" + product id + stamp + size.
#pragma once

#include <memory>
#include <string>

namespace krv {

inline constexpr char kFallbackProductId[] = "00000-640-9722366-00000";
inline constexpr char kFallbackDiskSize[] = "24400";

class CHardware {
 public:
  // This machine.
  CHardware();
  // A machine whose sources live elsewhere (tests pose as another computer).
  CHardware(std::string machine_id_path, std::string stamp_folder, std::string volume_folder);

  std::string GetProductId() const;
  std::string GetSystemStamp() const;
  std::string GetDiskSizeText() const;
  std::string GetMachineIdentity() const;

 private:
  std::string machine_id_path_;
  std::string stamp_folder_;
  std::string volume_folder_;
};

// The process-wide machine; this machine unless a test installed another.
std::shared_ptr<const CHardware> CurrentHardware();
// nullptr returns to this machine.
void InstallHardware(std::shared_ptr<const CHardware> hardware);

}  // namespace krv
