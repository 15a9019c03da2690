// The app folder of a run and its configuration, prepared as the client's start does.
#pragma once

#include <iosfwd>
#include <string>

namespace krv::cli {

enum class ConfigurationState {
  kReady,    // loaded, or created with the defaults
  kMissing,  // no KrvSafeClient.db and none was to be made
  kFailed,   // unreadable, or could not be created; the reason went to err
};

// Takes folder (from ChooseAppDir) as the app folder, loads the configuration or,
// when create is set and there is none, writes the default one, and makes sure the log
// folder exists. A failure names the path and the system's reason.
ConfigurationState PrepareAppFolder(const std::string& folder, bool create, std::ostream& err);

}  // namespace krv::cli
