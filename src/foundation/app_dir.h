// Where a run keeps KrvSafeClient.db, KrvSafeClient.ini and log/: one rule for the
// window client and krvsafe alike.
//   1. the folder given on the command line (--app-dir);
//   2. the environment variable KRVSAFE_APP_DIR;
//   3. the executable's folder, when it holds KrvSafeClient.db or may be written to (a
//      portable copy, unpacked anywhere) and is not the folder programs are installed
//      to (an installed program never writes beside itself, not even as root);
//   4. $XDG_DATA_HOME/krvsafe, or ~/.local/share/krvsafe, created private (0700).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct AppDirChoice {
  std::string folder;  // ending with "/"
  std::string error;   // names the path and the system's reason; empty on success
};

AppDirChoice ChooseAppDir(std::string_view command_line_dir);

// What the rule looks at, so that each source can be tried on its own.
struct AppDirSources {
  std::string environment_dir;  // KRVSAFE_APP_DIR
  std::string executable_dir;
  std::vector<std::string> installed_bin_dirs;  // the folders programs are installed to
  std::string xdg_data_home;
  std::string home;
};

// The sources of this process: its environment, its executable and its user's home.
AppDirSources ReadAppDirSources();

AppDirChoice ChooseAppDir(std::string_view command_line_dir, const AppDirSources& sources);

}  // namespace krv
