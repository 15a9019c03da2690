/*
 * Picks the folder for a run's data by trying, in order, the command-line folder, the environment
 * variable, the executable's folder and the per-user data folder, and takes the first that
 * applies. ReadAppDirSources gathers the environment, executable and home inputs once, so the
 * two-argument ChooseAppDir can be driven with any sources. Only the last choice creates a folder;
 * when it fails, folder stays empty and the reason is in error.
 */
#include "foundation/app_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/paths.h"

#ifndef KRV_INSTALL_BINDIR
// Used when the build does not name its install folder.
#define KRV_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace krv {
namespace {

constexpr std::string_view kConfigurationName = "KrvSafeClient.db";
constexpr std::string_view kDataFolderName = "krvsafe";

std::string WithSeparator(std::string folder) {
  // An empty folder stays empty instead of becoming a lone separator.
  if (!folder.empty() && folder.back() != kPathSeparator) folder.push_back(kPathSeparator);
  return folder;
}

// Drops trailing separators but keeps a lone "/", so the root is never emptied.
std::string WithoutSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
  return folder;
}

std::string ReadEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeOfUser() {
  std::string home = ReadEnvironment("HOME");
  if (!home.empty()) return home;
  // sysconf answers -1 when it has no suggestion; 16384 bytes are used then.
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    home = found->pw_dir;
  }
  // Empty when neither HOME nor the password entry gives a folder.
  return home;
}

bool IsSameFolder(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // Compares device and inode, so two spellings of one folder, e.g. through a symbolic link,
  // match; false if either path cannot be stat'ed.
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsPortableFolder(const AppDirSources& sources) {
  const std::string& folder = sources.executable_dir;
  if (folder.empty()) return false;
  struct stat info {};
  // An existing configuration marks a portable copy even inside an install folder, because this
  // test comes before that one.
  if (stat((WithSeparator(folder) + std::string(kConfigurationName)).c_str(), &info) == 0) {
    return true;
  }
  for (const std::string& installed : sources.installed_bin_dirs) {
    if (IsSameFolder(folder, installed)) return false;
  }
  // Otherwise the folder is portable exactly when the process may write to it.
  return access(folder.c_str(), W_OK) == 0;
}

// Creates folder and its missing parents, each private to the user; the reason of a
// failure is in error.
bool CreatePrivateFolder(const std::string& folder, std::string& error) {
  std::string partial;
  std::size_t start = 0;
  // Tries every prefix that ends before a separator, then the whole path: "/a/b" tries "", "/a",
  // "/a/b". The empty one from the leading "/" is skipped.
  while (start <= folder.size()) {
    const std::size_t next = folder.find(kPathSeparator, start);
    const std::size_t end = next == std::string::npos ? folder.size() : next;
    partial = folder.substr(0, end);
    start = end + 1;
    if (partial.empty()) continue;
    // Folders that already exist keep their modes; only newly made levels get 0700, less any bits
    // the umask removes.
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create the app folder " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    error = "cannot use the app folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // mkdir also answers EEXIST for a file of that name; that case is caught here.
  if (!S_ISDIR(info.st_mode)) {
    error = "cannot use the app folder " + folder + ": not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write to the app folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

AppDirSources ReadAppDirSources() {
  AppDirSources sources;
  sources.environment_dir = ReadEnvironment("KRVSAFE_APP_DIR");
  sources.executable_dir = GetExecutableDir();
  // The configured one, and those of the system's package manager (a package built
  // from this tree installs to /usr/bin).
  sources.installed_bin_dirs = {KRV_INSTALL_BINDIR, "/usr/bin", "/usr/local/bin", "/bin"};
  sources.xdg_data_home = ReadEnvironment("XDG_DATA_HOME");
  sources.home = HomeOfUser();
  return sources;
}

AppDirChoice ChooseAppDir(std::string_view command_line_dir) {
  return ChooseAppDir(command_line_dir, ReadAppDirSources());
}

AppDirChoice ChooseAppDir(std::string_view command_line_dir, const AppDirSources& sources) {
  AppDirChoice choice;
  // A folder from the command line or the environment is taken as given, neither checked nor
  // created.
  if (!command_line_dir.empty()) {
    choice.folder = WithSeparator(std::string(command_line_dir));
    return choice;
  }
  if (!sources.environment_dir.empty()) {
    choice.folder = WithSeparator(sources.environment_dir);
    return choice;
  }
  if (IsPortableFolder(sources)) {
    choice.folder = WithSeparator(sources.executable_dir);
    return choice;
  }
  // A relative XDG_DATA_HOME is invalid and is ignored, as the base directory rules say.
  std::string data_home = sources.xdg_data_home;
  if (data_home.empty() || data_home.front() != kPathSeparator) {
    if (sources.home.empty()) {
      choice.error = "cannot find a folder for the configuration: no home folder is known";
      return choice;
    }
    // Per the base directory rules, ~/.local/share stands in.
    data_home = WithSeparator(sources.home) + ".local/share";
  }
  const std::string folder = WithSeparator(data_home) + std::string(kDataFolderName);
  // The folder is created, and named in errors, without its trailing separator; on failure
  // choice.folder stays empty.
  if (!CreatePrivateFolder(WithoutSeparator(folder), choice.error)) return choice;
  choice.folder = WithSeparator(folder);
  return choice;
}

}  // namespace krv
