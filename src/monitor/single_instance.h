// One running client per app folder: the first start holds an exclusive lock on
// "KrvSafeUI.lock" there for its whole life. The kernel drops the lock when the process
// ends however it ends, so a file left behind by a crashed run is simply taken over.
#pragma once

#include <string>

namespace krv {

// GetAppDir() + "KrvSafeUI.lock".
std::string GetInstanceLockPath();

class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(std::string path);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process now holds the lock (it then keeps it until destroyed); false
  // when another one holds it, or the file can't be opened (error() says why).
  bool TryAcquire();
  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace krv
