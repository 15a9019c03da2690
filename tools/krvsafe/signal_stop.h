// SIGINT and SIGTERM as a request to stop the headless monitor: while an object lives,
// those signals no longer end the process but wake Wait(), so the scan worker can stop
// at its next look at its flag. The former handlers come back at its end.
#pragma once

#include <signal.h>

namespace krv::cli {

class SignalStop {
 public:
  SignalStop();
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // Blocks until SIGINT or SIGTERM arrives (at once when one came already), or until
  // Release(). True for a signal.
  bool Wait();
  // Ends Wait() as a signal would, from any thread: the work it waited beside is done.
  void Release();

 private:
  int release_fd_ = -1;
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_terminate_ {};
};

// Keeps SIGINT and SIGTERM from the calling thread while it lives; threads started
// meanwhile inherit that, so the kernel hands those signals to the thread in Wait().
class StopSignalsBlocked {
 public:
  StopSignalsBlocked();
  ~StopSignalsBlocked();
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t saved_{};
};

}  // namespace krv::cli
