/*
 * Follows the configuration file by its last write time and size. The constructor stamps the file
 * as already loaded, and Refresh reloads only when a fresh stamp differs, restoring the earlier
 * text if loading fails.
 */
#include "krvsafe/configuration_follower.h"

#include <system_error>

#include "storage/configuration.h"

namespace krv::cli {

ConfigurationFollower::ConfigurationFollower() : stamp_(ReadStamp()) {}

std::optional<ConfigurationFollower::Stamp> ConfigurationFollower::ReadStamp() {
  const std::filesystem::path path(GetConfigurationPath());
  std::error_code error;
  Stamp stamp;
  stamp.time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  stamp.size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return stamp;
}

bool ConfigurationFollower::Refresh() {
  const std::optional<Stamp> now = ReadStamp();
  if (!now || now == stamp_) return false;
  // Stored before loading, so a file that fails to load is not retried until it changes again.
  stamp_ = now;
  const std::string before = GetConfigurationText();
  if (!LoadConfiguration()) {
    SetConfigurationText(before);
    return false;
  }
  return true;
}

}  // namespace krv::cli
