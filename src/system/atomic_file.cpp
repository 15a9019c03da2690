/*
 * Replaces a file's content by writing a temporary file beside it and renaming that over the path,
 * with the old permission bits kept.
 */
#include "system/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "foundation/files.h"

namespace krv {
namespace {}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content,
                        FileDurability durability) {
  if (path.empty()) return false;
  mode_t mode = 0644;
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) {
    // An existing path that is not a regular file, such as a folder, is refused; st_mode 0100640
    // keeps 0640.
    if (!S_ISREG(existing.st_mode)) return false;
    mode = existing.st_mode & 07777;
  }

  std::string pattern = path + ".XXXXXX";
  std::vector<char> temp_name(pattern.begin(), pattern.end());
  temp_name.push_back('\0');
  const int fd = mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return false;

  // The mode is set on the open descriptor; kAtomicOnly skips the sync.
  bool ok = WriteToDescriptor(fd, content) && fchmod(fd, mode) == 0 &&
            (durability == FileDurability::kAtomicOnly || fsync(fd) == 0);
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp_name.data(), path.c_str()) == 0;
  // On any failure the temporary file is removed and the path keeps its old content.
  if (!ok) unlink(temp_name.data());
  return ok;
}

}  // namespace krv
