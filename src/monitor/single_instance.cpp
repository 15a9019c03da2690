/*
 * Keeps one client per lock file: TryAcquire opens or creates the file and takes a non-blocking
 * exclusive flock, then keeps the descriptor open so the lock lasts until the destructor closes
 * it.
 */
#include "monitor/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/paths.h"

namespace krv {

std::string GetInstanceLockPath() {
  return GetAppDir() + "KrvSafeUI.lock";
}

SingleInstanceLock::SingleInstanceLock(std::string path) : path_(std::move(path)) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool SingleInstanceLock::TryAcquire() {
  // A second call while the lock is held returns true without touching the file.
  if (fd_ >= 0) {
    return true;
  }
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another process holds the lock, so error_ stays as it was; only other
    // failures are recorded.
    if (errno != EWOULDBLOCK) {
      error_ = path_ + ": " + std::strerror(errno);
    }
    ::close(fd);
    return false;
  }
  // The holder's process id, for a person looking at the folder.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Truncating first stops a shorter id from leaving digits of an older one behind; a failed
  // truncate or write still keeps the lock.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, pid.data(), pid.size());
  }
  fd_ = fd;
  return true;
}

}  // namespace krv
