#include "krvsafe/app_folder.h"

#include <ostream>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "krvsafe/text_table.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"

namespace krv::cli {

ConfigurationState PrepareAppFolder(const std::string& folder, bool create, std::ostream& err) {
  SetAppDir(folder);
  const std::string path = GetConfigurationPath();
  if (!FileExists(path)) {
    if (!create) {
      err << "krvsafe: no configuration at " << path
          << "\n(bind a server first with \"krvsafe bind\", or give --app-dir)\n";
      return ConfigurationState::kMissing;
    }
    // The first start of the client: the defaults, written before anything else.
    if (!CreateFolder(GetAppDir()) || !WriteDefaultConfiguration()) {
      err << "krvsafe: cannot create the configuration " << path << "\n";
      return ConfigurationState::kFailed;
    }
    err << "krvsafe: created the default configuration " << path << "\n";
  } else {
    std::string error;
    if (!LoadConfiguration(&error)) {
      err << "krvsafe: cannot read the configuration " << path << "\n";
      if (!error.empty()) PrintLine(err, error);
      return ConfigurationState::kFailed;
    }
  }
  CreateFolder(GetLogDir());
  return ConfigurationState::kReady;
}

}  // namespace krv::cli
