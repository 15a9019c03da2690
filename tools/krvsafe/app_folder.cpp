#include "krvsafe/app_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "krvsafe/text_table.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"

namespace krv::cli {
namespace {

// Why a file could not be made in folder: the system's reason when the folder can't
// be entered or written, else the failed write itself.
std::string ExplainFailedWrite(const std::string& folder) {
  if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "the file could not be written";
}

}  // namespace

ConfigurationState PrepareAppFolder(const std::string& folder, bool create, std::ostream& err) {
  SetAppDir(folder);
  const std::string path = GetConfigurationPath();
  if (!FileExists(path)) {
    if (!create) {
      err << "krvsafe: no configuration at " << path
          << "\n(bind a server first with \"krvsafe bind\", or give --app-dir or "
             "KRVSAFE_APP_DIR)\n";
      return ConfigurationState::kMissing;
    }
    // The first start of the client: the defaults, written before anything else.
    if (!CreateFolder(GetAppDir()) || !WriteDefaultConfiguration()) {
      err << "krvsafe: cannot create the configuration " << path << ": "
          << ExplainFailedWrite(GetAppDir()) << "\n";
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
