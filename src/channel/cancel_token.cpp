#include "channel/cancel_token.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "foundation/clock.h"

namespace krv {

CancelToken::CancelToken() : event_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken() {
  if (event_fd_ >= 0) {
    ::close(event_fd_);
  }
}

void CancelToken::Cancel() {
  {
    const std::lock_guard lock(mutex_);
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) {
      return;
    }
  }
  wake_.notify_all();
  if (event_fd_ >= 0) {
    // Never read back: the counter stays non-zero, so every later poll sees it too.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event_fd_, &one, sizeof one);
  }
}

bool CancelToken::Pause(int milliseconds) const {
  std::unique_lock lock(mutex_);
  return CurrentClock().WaitFor(wake_, lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                                [this] { return IsCancelled(); });
}

}  // namespace krv
