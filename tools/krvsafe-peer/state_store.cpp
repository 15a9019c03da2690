/*
 * Keeps one PeerState per store, either in memory when the path is empty or in a file that other
 * processes may also rewrite. Each public call takes the in-process mutex and then an flock on
 * path + ".lock", always in that order. It reloads the file when its inode, modification time or
 * size differs from what was last loaded or written, and then works on the copy in memory. Writes
 * go to a temporary file that is synced and renamed over the state file, so a reader only ever
 * sees a whole old or a whole new file.
 */
#include "krvsafe-peer/state_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace krv::peer {
namespace {

// Holds an exclusive advisory lock on the lock file beside the state file. The state
// file itself is replaced by renaming, so it can't carry the lock.
class CrossProcessLock {
 public:
  // An empty path means a memory-only store and takes no lock. If the lock file can't be opened or
  // locked, the caller goes on without the lock; an interrupted flock is retried.
  explicit CrossProcessLock(const std::string& state_path) {
    if (state_path.empty()) {
      return;
    }
    fd_ = ::open((state_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  // Closing the descriptor releases the flock.
  ~CrossProcessLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

 private:
  int fd_ = -1;
};

// Reads in 64 KiB chunks and retries reads interrupted by a signal.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  text.clear();
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// The state holds connection keys and password hashes: only the owner may read it.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".tmp";
  // O_TRUNC discards a temporary file left behind by an earlier failed write.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      error = temporary + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  // The sync comes before the rename, so the name never points at a file whose data is not yet
  // written.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename swaps in a new inode, which also changes the signature that other processes
  // compare.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

StateStore::StateStore(std::string path) : path_(std::move(path)) {}

// The modification time is folded into nanoseconds; for example 5 s and 7 ns give 5000000007. A
// failed stat returns a default signature.
StateStore::FileSignature StateStore::ReadSignature() const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    return {};
  }
  return {info.st_ino,
          static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
          static_cast<long long>(info.st_size)};
}

bool StateStore::Open(std::string& error) {
  if (path_.empty()) {
    return true;
  }
  std::lock_guard guard(mutex_);
  CrossProcessLock lock(path_);
  // A missing file is created holding a default state.
  if (::access(path_.c_str(), F_OK) != 0) {
    state_ = PeerState{};
    return Save(error);
  }
  // Clearing the signature forces the first read even if it would match.
  loaded_ = {};
  return ReloadIfChanged(error);
}

bool StateStore::ReloadIfChanged(std::string& error) {
  const FileSignature current = ReadSignature();
  // An unchanged signature skips the read. On a read or parse failure, state_ and loaded_ keep
  // their old values.
  if (current == loaded_) {
    return true;
  }
  std::string text;
  PeerState reloaded;
  if (!ReadWholeFile(path_, text, error) || !ParseState(text, reloaded, error)) {
    return false;
  }
  state_ = std::move(reloaded);
  loaded_ = current;
  return true;
}

bool StateStore::Save(std::string& error) {
  if (!WriteFileAtomically(path_, SerializeState(state_), error)) {
    return false;
  }
  // Recording the signature of its own write keeps the next ReloadIfChanged from reading it back.
  loaded_ = ReadSignature();
  return true;
}

bool StateStore::Update(const std::function<bool(PeerState&)>& change, std::string* error) {
  std::lock_guard guard(mutex_);
  if (path_.empty()) {
    change(state_);
    return true;
  }
  CrossProcessLock lock(path_);
  std::string reason;
  // Reload, change and save all happen under both locks, so concurrent writers in other processes
  // don't overwrite each other's changes. A change that returns false is not saved and still
  // counts as success.
  const bool ok = ReloadIfChanged(reason) && (!change(state_) || Save(reason));
  if (!ok && error != nullptr) {
    *error = reason;
  }
  return ok;
}

PeerState StateStore::Snapshot() {
  std::lock_guard guard(mutex_);
  if (!path_.empty()) {
    CrossProcessLock lock(path_);
    std::string ignored;
    // A failed reload is ignored, and the last state known is returned as a copy.
    ReloadIfChanged(ignored);
  }
  return state_;
}

}  // namespace krv::peer
