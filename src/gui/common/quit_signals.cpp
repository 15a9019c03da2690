/*
 * Turns SIGTERM and SIGINT into a Qt signal. The constructor makes a nonblocking socket pair,
 * watches its read end with a QSocketNotifier and installs OnQuitSignal for both signals, saving
 * the old actions. The handler writes the signal number as one byte. Drain reads up to 16 pending
 * bytes and emits once with the last of them. The destructor restores the saved actions before it
 * closes the sockets.
 */
#include "gui/common/quit_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace krv::gui {
namespace {

// [0] written by the handler, [1] read by the notifier.
int g_pair[2] = {-1, -1};
struct sigaction g_saved_terminate {};
struct sigaction g_saved_interrupt {};

void OnQuitSignal(int signal_number) {
  const auto byte = static_cast<unsigned char>(signal_number);
  // Only async-signal-safe calls here; a full pipe means a quit is already pending.
  [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) {
    // Without a socket pair no handler is installed and notifier_ stays null, which the destructor
    // checks before undoing anything.
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pair[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::Drain);
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &g_saved_terminate);
  ::sigaction(SIGINT, &action, &g_saved_interrupt);
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) {
    return;
  }
  ::sigaction(SIGTERM, &g_saved_terminate, nullptr);
  ::sigaction(SIGINT, &g_saved_interrupt, nullptr);
  notifier_.reset();
  ::close(g_pair[0]);
  ::close(g_pair[1]);
  g_pair[0] = g_pair[1] = -1;
}

void QuitSignals::Drain() {
  std::array<unsigned char, 16> bytes{};
  const ssize_t count = ::read(g_pair[1], bytes.data(), bytes.size());
  if (count > 0) {
    emit quitRequested(bytes[static_cast<std::size_t>(count) - 1]);
  }
}

}  // namespace krv::gui
