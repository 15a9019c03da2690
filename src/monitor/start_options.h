// The window client's command line: "/auto" (the autostart entry at log-on) and
// "--app-dir DIR", which makes DIR the app folder instead of the executable's folder
// (tests and demonstrations never touch the program's own folder).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct StartOptions {
  // Started by the autostart entry: wait for the desktop, stay hidden in the tray.
  bool auto_start = false;
  // Empty: the executable's folder.
  std::string app_dir;
  // Why the command line could not be read; empty when it could.
  std::string error;
};

// arguments without the program name. "/auto" counts in any case as an argument of
// its own (a path that merely contains "/auto" doesn't start the client hidden); other
// arguments are ignored, as toolkits add their own.
StartOptions ParseStartOptions(const std::vector<std::string>& arguments);

}  // namespace krv
