/*
 * Asks questions on the controlling terminal: each call opens /dev/tty afresh, writes the prompt
 * there and reads one line byte by byte. For a secret answer QuietTerminal turns echo off for the
 * length of the read. It also installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that put
 * back the saved terminal state and then raise the signal again with its default action. The
 * handlers and QuietTerminal share g_terminal_fd and g_saved_state, which are filled before the
 * handlers go in and cleared once the former handlers are back.
 */
#include "krvsafe/terminal_input.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/files.h"

namespace krv::cli {
namespace {

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What a signal handler needs to put the terminal back: plain values, set before the
// handlers are installed and cleared after they are gone.
volatile sig_atomic_t g_terminal_fd = -1;
termios g_saved_state{};

void RestoreAndEnd(int signal_number) {
  // TCSAFLUSH also drops any input typed but not yet read.
  if (g_terminal_fd >= 0) tcsetattr(g_terminal_fd, TCSAFLUSH, &g_saved_state);
  // The usual end of the process, now that the terminal echoes again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

// Echo off for its lifetime, restored however the wait ends.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd) : fd_(fd) {
    // When the descriptor is not a terminal nothing is changed and active_ stays false, so the
    // destructor does nothing either.
    if (tcgetattr(fd_, &g_saved_state) != 0) return;
    g_terminal_fd = fd_;
    struct sigaction handler {};
    handler.sa_handler = &RestoreAndEnd;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      sigaction(kEndingSignals[i], &handler, &saved_handlers_[i]);
    }
    termios quiet = g_saved_state;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so the cursor moves on after a hidden answer.
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd_, TCSAFLUSH, &quiet);
    active_ = true;
  }
  ~QuietTerminal() {
    if (!active_) return;
    tcsetattr(fd_, TCSAFLUSH, &g_saved_state);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      sigaction(kEndingSignals[i], &saved_handlers_[i], nullptr);
    }
    g_terminal_fd = -1;
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

 private:
  int fd_;
  bool active_ = false;
  std::array<struct sigaction, kEndingSignals.size()> saved_handlers_{};
};

// Reading one byte at a time consumes nothing past the newline. At the end of input a partial line
// still counts as an answer, while an empty one means no answer.
bool ReadTerminalLine(int fd, std::string& line) {
  line.clear();
  char c = 0;
  for (;;) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return !line.empty();
    if (c == '\n') break;
    line.push_back(c);
  }
  if (line.ends_with('\r')) line.pop_back();
  return true;
}

class TerminalFile {
 public:
  // O_NOCTTY keeps the open from making this terminal the controlling one when the process has
  // none.
  TerminalFile() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~TerminalFile() {
    if (fd_ >= 0) close(fd_);
  }
  TerminalFile(const TerminalFile&) = delete;
  TerminalFile& operator=(const TerminalFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool HasControllingTerminal() {
  return TerminalFile().fd() >= 0;
}

bool AskAtTerminal(std::string_view prompt, bool secret, std::string& line) {
  const TerminalFile terminal;
  if (terminal.fd() < 0 || !WriteToDescriptor(terminal.fd(), prompt)) return false;
  if (!secret) return ReadTerminalLine(terminal.fd(), line);
  const QuietTerminal quiet(terminal.fd());
  return ReadTerminalLine(terminal.fd(), line);
}

}  // namespace krv::cli
