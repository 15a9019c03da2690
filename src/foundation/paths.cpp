/*
 * Answers where the program's folders are and who runs it. The executable's folder is read once
 * from /proc/self/exe and kept in a function-local static. The app folder is that folder unless
 * SetAppDir stored another, and a mutex guards it so threads may read and change it concurrently.
 * The other folders are fixed texts.
 */
#include "foundation/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace krv {
namespace {

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != kPathSeparator) {
    folder.push_back(kPathSeparator);
  }
  return folder;
}

std::string ExecutableDir() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminating zero, and a length that fills the whole buffer may be cut short,
  // so that case falls back to "./". "/opt/x/bin/tool" gives "/opt/x/bin/".
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return "./";
  }
  const std::string path(buffer.data(), static_cast<std::size_t>(length));
  return path.substr(0, path.rfind(kPathSeparator) + 1);
}

struct AppDirState {
  std::mutex mutex;
  std::string chosen;  // empty: the executable's folder
};

AppDirState& AppDir() {
  static AppDirState state;
  return state;
}

}  // namespace

std::string GetAppDir() {
  AppDirState& state = AppDir();
  const std::lock_guard lock(state.mutex);
  return state.chosen.empty() ? GetExecutableDir() : state.chosen;
}

std::string GetExecutableDir() {
  static const std::string executable_dir = ExecutableDir();
  return executable_dir;
}

void SetAppDir(std::string_view folder) {
  AppDirState& state = AppDir();
  const std::lock_guard lock(state.mutex);
  state.chosen = folder.empty() ? std::string() : WithSeparator(std::string(folder));
}

std::string GetSystemDir() {
  return "/etc/";
}

std::string GetWindowsDir() {
  return "/";
}

std::string GetSystemDrive() {
  return "/";
}

std::string GetOperatorName() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // The buffer doubles while getpwuid_r reports ERANGE, up to 1 MiB. A user with no entry leaves
  // found null and gives "--".
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr || found->pw_name == nullptr || found->pw_name[0] == '\0') {
    return "--";
  }
  return found->pw_name;
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t last = path.rfind(kPathSeparator);
  const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
  return name.size() > 259 ? std::string() : std::string(name);
}

}  // namespace krv
