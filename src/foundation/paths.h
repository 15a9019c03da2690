// Where things live. On Linux the Windows folders map as follows, chosen once here:
//   app folder     the executable's folder (from /proc/self/exe), ending with "/";
//                  tests and the command-line client may set it;
//   system folder  "/etc/" (home of the hosts file; its creation time is part of the
//                  machine identity);
//   windows folder "/";
//   system drive   "/" (the root file system, whose size is part of the machine identity);
//   operator name  the login name of the process's user, "--" when unknown.
#pragma once

#include <string>
#include <string_view>

namespace krv {

inline constexpr char kPathSeparator = '/';

std::string GetAppDir();
// The folder of the running executable, ending with "/" ("./" when unknown).
std::string GetExecutableDir();
// Sets the process-wide app folder (a separator is added when missing); an empty text
// returns to the executable's folder.
void SetAppDir(std::string_view folder);

std::string GetSystemDir();
std::string GetWindowsDir();
std::string GetSystemDrive();
std::string GetOperatorName();

// The characters after the last separator; empty when that part is longer than 259.
std::string ExtractFileName(std::string_view path);

}  // namespace krv
