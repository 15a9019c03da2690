// A request to give up, made on one thread and seen by exchanges running on others. An
// exchange waits on its socket and on the token's descriptor together, so a cancel ends
// every wait at once, not at the next time-out.
//
// Usage: the owner (the scan worker, a dialog, the command-line client) makes one
// token, shared with every exchange it starts through ExchangeLimits::cancel, and calls
// Cancel() when the work is no longer wanted (stop, dialog closed, exit). An exchange
// that sees it ends with kCancelledReply and leaves nothing half done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace krv {

class CancelToken {
 public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  static std::shared_ptr<CancelToken> Make() { return std::make_shared<CancelToken>(); }

  // Safe from any thread; once cancelled, always cancelled.
  void Cancel();
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  // Becomes readable (and stays so) once cancelled: poll it beside a socket. -1 when the
  // system gave no descriptor; the flag still works then, at the waits' own pace.
  int descriptor() const noexcept { return event_fd_; }
  // Waits milliseconds on the process clock (a test's clock lets them pass at once),
  // ending early on a cancel. True when cancelled.
  bool Pause(int milliseconds) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  std::atomic<bool> cancelled_{false};
  int event_fd_ = -1;
};

// True when token is set and cancelled.
inline bool IsCancelled(const std::shared_ptr<CancelToken>& token) {
  return token != nullptr && token->IsCancelled();
}

}  // namespace krv
