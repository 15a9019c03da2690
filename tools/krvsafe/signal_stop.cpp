#include "krvsafe/signal_stop.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace krv::cli {
namespace {

// The handler may only do async-signal-safe work: it writes one byte into a pipe that
// Wait() reads. One pipe for the process, as the handler is process-wide too.
int g_pipe[2] = {-1, -1};

void WakeWaiter(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

SignalStop::SignalStop() : release_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
  }
  // A full pipe already holds a request; the handler must never block on it.
  if (g_pipe[1] >= 0) {
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = &WakeWaiter;
  sigemptyset(&action.sa_mask);
  // No restart: the signal interrupts Wait()'s read, so the handler runs even where it
  // is deferred to the end of a system call (as under the thread sanitizer).
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &saved_interrupt_);
  sigaction(SIGTERM, &action, &saved_terminate_);
}

SignalStop::~SignalStop() {
  sigaction(SIGINT, &saved_interrupt_, nullptr);
  sigaction(SIGTERM, &saved_terminate_, nullptr);
  if (release_fd_ >= 0) {
    close(release_fd_);
  }
}

void SignalStop::Release() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(release_fd_, &one, sizeof one);
}

StopSignalsBlocked::StopSignalsBlocked() {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, &saved_);
}

StopSignalsBlocked::~StopSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool SignalStop::Wait() {
  if (g_pipe[0] < 0) {
    pause();  // no pipe: the default handlers would have ended the process instead
    return true;
  }
  pollfd waits[2] = {{g_pipe[0], POLLIN, 0}, {release_fd_, POLLIN, 0}};
  while (poll(waits, release_fd_ >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
    // A signal that interrupts the poll has written its byte: the next poll sees it.
  }
  if ((waits[0].revents & POLLIN) == 0) {
    return false;
  }
  char byte = 0;
  while (read(g_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace krv::cli
