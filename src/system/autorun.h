// Start with the desktop session: an XDG autostart entry "vuzuru.desktop" whose Exec
// line is the command line (the quoted executable path followed by /auto).
#pragma once

#include <string>
#include <string_view>

namespace krv {

// $XDG_CONFIG_HOME/autostart/ (when that variable holds an absolute path), else
// ~/.config/autostart/.
std::string GetAutostartDir();

// The quoted executable path followed by " /auto", quoted as desktop entries need it.
std::string MakeAutorunCommandLine(std::string_view executable_path);

// The running program's own executable, from /proc/self/exe.
std::string GetExecutablePath();

// Enabling writes the entry (creating the folder when missing) and returns whether that
// worked; an empty command line stands for the quoted executable path alone, and a
// command line with a line break is refused. Disabling removes the entry and returns
// false when there was none or it could not be removed.
bool SetAutorun(std::string_view command_line, bool enable);
// The same in another autostart folder.
bool SetAutorunIn(const std::string& autostart_dir, std::string_view command_line, bool enable);

}  // namespace krv
