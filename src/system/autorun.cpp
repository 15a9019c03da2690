/*
 * Creates or removes the XDG autostart desktop entry that starts the client with the desktop
 * session. The folder comes from XDG_CONFIG_HOME or the home directory, and the Exec value is the
 * command line quoted for a desktop entry. Enabling writes the whole entry in one step through
 * ReplaceFileContent; disabling deletes the file.
 */
#include "system/autorun.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "foundation/codec.h"
#include "foundation/files.h"
#include "system/atomic_file.h"
#include "system/product_info.h"

namespace krv {
namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string EntryPath(const std::string& autostart_dir) {
  return WithSeparator(autostart_dir) + kEditionCode + ".desktop";
}

std::string HomeDir() {
  // HOME counts only when it is absolute; otherwise the real user's password entry is used, and
  // empty comes back when both fail.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

// One argument of an Exec line: inside double quotes '"', '`', '$' and '\' take a
// backslash; then, as the whole value is a desktop-entry string, every backslash is
// doubled, and '%' (a field code) is written "%%".
std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string MakeDesktopEntry(std::string_view exec) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + GbkToUtf8(kCaptionProduct) + "\n";
  entry += "Exec=" + std::string(exec) + "\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

}  // namespace

std::string GetAutostartDir() {
  // A relative XDG_CONFIG_HOME is ignored in favour of the home folder.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return WithSeparator(config) + "autostart/";
  }
  const std::string home = HomeDir();
  // With no home folder this is empty, and SetAutorun then returns false.
  return home.empty() ? std::string() : WithSeparator(home) + ".config/autostart/";
}

std::string MakeAutorunCommandLine(std::string_view executable_path) {
  return QuoteExecArgument(executable_path) + " /auto";
}

std::string GetExecutablePath() {
  std::vector<char> buffer(4096);
  // readlink adds no NUL and cuts a long path without an error, so a length that fills the buffer
  // counts as failure.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

bool SetAutorun(std::string_view command_line, bool enable) {
  const std::string folder = GetAutostartDir();
  return !folder.empty() && SetAutorunIn(folder, command_line, enable);
}

bool SetAutorunIn(const std::string& autostart_dir, std::string_view command_line, bool enable) {
  if (autostart_dir.empty()) return false;
  const std::string path = EntryPath(autostart_dir);
  // Disabling ignores the command line; unlink returns false when there was no entry.
  if (!enable) return unlink(path.c_str()) == 0;

  // A line break would let the command line add keys of its own to the entry.
  if (command_line.find_first_of("\r\n") != std::string_view::npos) return false;
  std::string exec(command_line);
  // An empty command line becomes the quoted path without " /auto".
  if (exec.empty()) {
    const std::string executable = GetExecutablePath();
    if (executable.empty()) return false;
    exec = QuoteExecArgument(executable);
  }
  // The folder is made first; the entry is written with the default kFlushed durability.
  return CreateFolder(autostart_dir) && ReplaceFileContent(path, MakeDesktopEntry(exec));
}

}  // namespace krv
