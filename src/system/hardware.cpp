/*
 * Builds the machine identity string from three readings of the host: the first line of a
 * machine-id file, the creation-time stamp of a system folder and the total size of a file system.
 * Each CHardware holds the three paths it reads, so a test can point one at other files. Every
 * getter reads afresh on each call and falls back to a fixed text on failure. One process-wide
 * instance sits behind a mutex: CurrentHardware creates the default one on first use, and
 * InstallHardware swaps it or, with nullptr, lets the next call rebuild it.
 */
#include "system/hardware.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <mutex>
#include <utility>

#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace krv {
namespace {

constexpr char kMachineIdPath[] = "/etc/machine-id";
// As much as the registry buffer of the Windows client could hold.
constexpr std::size_t kProductIdCapacity = 1023;
// Example: a file system of 512,000,000,000 bytes gives 512,000,000,000 / 1,024,000 = 500000; the
// division truncates.
constexpr std::uint64_t kDiskSizeUnit = 1024000;
constexpr char kUnreadableStamp[] = "14700";

// A file system that keeps no creation time would give GetFileStamp the change time, which
// moves whenever a file in the folder is added or removed, and with it the key.
bool KeepsCreationTime(const std::string& folder) {
  // statx reports in stx_mask which fields it filled, and a call that succeeds may still leave out
  // STATX_BTIME, so both checks are needed.
  struct statx info {};
  return statx(AT_FDCWD, folder.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) == 0 &&
         (info.stx_mask & STATX_BTIME) != 0;
}

std::mutex g_hardware_mutex;
std::shared_ptr<const CHardware> g_installed_hardware;

}  // namespace

CHardware::CHardware() : CHardware(kMachineIdPath, GetSystemDir(), GetSystemDrive()) {}

CHardware::CHardware(std::string machine_id_path, std::string stamp_folder,
                     std::string volume_folder)
    : machine_id_path_(std::move(machine_id_path)),
      stamp_folder_(std::move(stamp_folder)),
      volume_folder_(std::move(volume_folder)) {}

std::string CHardware::GetProductId() const {
  std::string line;
  if (ReadFileBytes(machine_id_path_, line)) {
    line = TextBefore(line, "\n");
    // The line is cut before trimming, so the cap also counts blanks at the line's start.
    if (line.size() > kProductIdCapacity) line.resize(kProductIdCapacity);
    line = TrimBlanks(line);
    if (line.size() >= 3) return line;
  }
  return kFallbackProductId;
}

std::string CHardware::GetSystemStamp() const {
  if (!KeepsCreationTime(stamp_folder_)) return kUnreadableStamp;
  std::string stamp;
  std::string date;
  GetFileStamp(stamp_folder_, stamp, date);
  return stamp;
}

std::string CHardware::GetDiskSizeText() const {
  struct statvfs volume {};
  if (statvfs(volume_folder_.c_str(), &volume) != 0) return kFallbackDiskSize;
  const std::uint64_t total =
      static_cast<std::uint64_t>(volume.f_blocks) * static_cast<std::uint64_t>(volume.f_frsize);
  return std::to_string(total / kDiskSizeUnit);
}

std::string CHardware::GetMachineIdentity() const {
  return "1" + GetProductId() + GetSystemStamp() + GetDiskSizeText();
}

std::shared_ptr<const CHardware> CurrentHardware() {
  std::lock_guard lock(g_hardware_mutex);
  if (!g_installed_hardware) g_installed_hardware = std::make_shared<const CHardware>();
  return g_installed_hardware;
}

void InstallHardware(std::shared_ptr<const CHardware> hardware) {
  std::lock_guard lock(g_hardware_mutex);
  g_installed_hardware = std::move(hardware);
}

}  // namespace krv
