/*
 * Gives a POSIX TCP socket the Winsock error codes and behaviour that its callers test for,
 * mapping errno through ToWinsockError. A non-blocking connect reports would-block and keeps the
 * handshake's state in connect_pending_ and connect_error_. The next Send or Receive settles that
 * state and reports it, and WaitWritable reports a stored error at once. When a cancel token is
 * set, its descriptor is polled beside the socket so waits end early, and a blocking socket polls
 * before each call for the same reason. Close resets every field, so the same object can be opened
 * again.
 */
#include "channel/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "channel/cancel_token.h"
#include "channel/winsock_errors.h"

namespace krv {
namespace {

// Handshake outcomes that Winsock reports only later on a non-blocking socket.
bool IsHandshakeOutcome(int posix_error) {
  // When a non-blocking connect fails at once with one of these, the error is stored in
  // connect_error_ and reported by the next transfer. Connect itself still answers would-block.
  return posix_error == ECONNREFUSED || posix_error == ENETUNREACH || posix_error == EHOSTUNREACH ||
         posix_error == ETIMEDOUT || posix_error == ECONNRESET;
}

// Splits milliseconds into seconds and microseconds: 2500 gives 2 s and 500000 µs. A zero timeval
// means the socket never times out.
int SetTimeoutOption(int handle, int option, int milliseconds) {
  timeval value{};
  value.tv_sec = milliseconds / 1000;
  value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  if (::setsockopt(handle, SOL_SOCKET, option, &value, sizeof value) != 0) {
    return ToWinsockError(errno);
  }
  return 0;
}

}  // namespace

TcpSocket::~TcpSocket() {
  Close();
}

int TcpSocket::Open() {
  Close();
  // Any earlier handle is closed first, so no state from a previous connection carries over.
  // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle_ < 0) {
    return ToWinsockError(errno);
  }
  return 0;
}

int TcpSocket::SetNonBlocking() {
  const int flags = ::fcntl(handle_, F_GETFL, 0);
  if (flags < 0 || ::fcntl(handle_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return ToWinsockError(errno);
  }
  // blocking_ decides how Connect, Send and Receive read EINPROGRESS and EAGAIN.
  blocking_ = false;
  return 0;
}

int TcpSocket::SetReceiveTimeout(int milliseconds) {
  const int error = SetTimeoutOption(handle_, SO_RCVTIMEO, milliseconds);
  if (error == 0) {
    // The stored value changes only when setsockopt accepts it. AwaitBlockingCall uses these
    // stored values as its bound.
    receive_timeout_ms_ = milliseconds;
  }
  return error;
}

int TcpSocket::SetSendTimeout(int milliseconds) {
  const int error = SetTimeoutOption(handle_, SO_SNDTIMEO, milliseconds);
  if (error == 0) {
    send_timeout_ms_ = milliseconds;
  }
  return error;
}

// With a positive time-out it polls once and gives kWsaTimedOut when nothing came. With a time-out
// of 0 it polls in one-second looks until ready or cancelled, checking the token after every look.
int TcpSocket::AwaitBlockingCall(short events, int timeout_ms) {
  if (!blocking_ || cancel_ == nullptr) {
    return 0;
  }
  // Without a time-out the call may wait for good; the token is looked at meanwhile.
  constexpr int kUnboundedLookMs = 1000;
  for (;;) {
    const int ready = WaitFor(events, timeout_ms > 0 ? timeout_ms : kUnboundedLookMs);
    if (cancel_->IsCancelled()) {
      return kWsaInterrupted;
    }
    // Any nonzero result, POLLERR or POLLHUP included, lets the real call go ahead and report the
    // condition itself.
    if (ready != 0) {
      return 0;
    }
    if (timeout_ms > 0) {
      return kWsaTimedOut;
    }
  }
}

int TcpSocket::ConnectBlockingCancellable(const sockaddr_in& target) {
  // The handshake runs non-blocking so that a cancel can end the wait for it; the
  // socket is blocking again for what follows.
  const int flags = ::fcntl(handle_, F_GETFL, 0);
  if (flags < 0 || ::fcntl(handle_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return ToWinsockError(errno);
  }
  int error = 0;
  if (::connect(handle_, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    error = errno;
  }
  // The handshake is still running, so its outcome is read from SO_ERROR once the socket turns
  // writable.
  if (error == EINPROGRESS) {
    error = 0;
    if (const int waited = AwaitBlockingCall(POLLOUT, send_timeout_ms_); waited != 0) {
      ::fcntl(handle_, F_SETFL, flags);
      return waited;
    }
    socklen_t length = sizeof error;
    if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      error = errno;
    }
  }
  ::fcntl(handle_, F_SETFL, flags);
  return error == 0 ? 0 : ToWinsockError(error);
}

int TcpSocket::Connect(std::uint32_t address, std::uint16_t port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(address);
  // A blocking socket without a token connects with a plain blocking call, bounded only by its
  // send time-out.
  if (blocking_ && cancel_ != nullptr) {
    return ConnectBlockingCancellable(target);
  }
  if (::connect(handle_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    connect_pending_ = false;
    return 0;
  }
  const int error = errno;
  if (blocking_) {
    // A blocking connect that ran out of its send time-out leaves "in progress".
    return error == EINPROGRESS ? kWsaTimedOut : ToWinsockError(error);
  }
  // From here on Send and Receive settle the handshake through SettlePendingConnect before they
  // transfer anything.
  if (error == EINPROGRESS) {
    connect_pending_ = true;
    return kWsaWouldBlock;
  }
  if (IsHandshakeOutcome(error)) {
    connect_pending_ = false;
    connect_error_ = ToWinsockError(error);
    return kWsaWouldBlock;
  }
  return ToWinsockError(error);
}

// Gives kWsaNotSocket without a handle, then a stored handshake failure, then kWsaNotConnected
// while the handshake still runs, else 0.
int TcpSocket::TransferError() {
  if (handle_ < 0) {
    return kWsaNotSocket;
  }
  SettlePendingConnect();
  if (connect_error_ != 0) {
    return connect_error_;
  }
  return connect_pending_ ? kWsaNotConnected : 0;
}

void TcpSocket::SettlePendingConnect() {
  // The zero-wait poll leaves a handshake that is not yet writable pending, so a later call looks
  // again.
  if (!connect_pending_ || WaitFor(POLLOUT, 0) == 0) {
    return;
  }
  connect_pending_ = false;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    error = errno;
  }
  // Only a failure is stored; a finished handshake just clears the pending flag.
  if (error != 0) {
    connect_error_ = ToWinsockError(error);
  }
}

SocketResult TcpSocket::Send(std::string_view bytes) {
  if (const int error = TransferError(); error != 0) {
    return {-1, error};
  }
  if (const int error = AwaitBlockingCall(POLLOUT, send_timeout_ms_); error != 0) {
    return {-1, error};
  }
  for (;;) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE. A call
    // interrupted by a signal is retried.
    const ssize_t sent = ::send(handle_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      return {static_cast<long>(sent), 0};
    }
    if (errno == EINTR) {
      continue;
    }
    // On a blocking socket EAGAIN means SO_SNDTIMEO ran out, so it is reported as kWsaTimedOut.
    if (blocking_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return {-1, kWsaTimedOut};
    }
    return {-1, ToWinsockError(errno)};
  }
}

SocketResult TcpSocket::Receive(char* buffer, std::size_t size) {
  if (const int error = TransferError(); error != 0) {
    return {-1, error};
  }
  if (const int error = AwaitBlockingCall(POLLIN, receive_timeout_ms_); error != 0) {
    return {-1, error};
  }
  for (;;) {
    const ssize_t received = ::recv(handle_, buffer, size, 0);
    // 0 bytes is the peer's orderly close and is passed on as it is.
    if (received >= 0) {
      return {static_cast<long>(received), 0};
    }
    if (errno == EINTR) {
      continue;
    }
    if (blocking_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return {-1, kWsaTimedOut};
    }
    return {-1, ToWinsockError(errno)};
  }
}

// Returns the socket's revents, 0 on a time-out, POLLNVAL without a handle or on a cancel, and
// POLLERR when poll fails. The end is fixed once, so a retry after EINTR waits only the rest.
// Rounding up makes 0.4 ms left wait 1 ms instead of polling with 0.
int TcpSocket::WaitFor(short events, int timeout_ms) {
  if (handle_ < 0) {
    return POLLNVAL;
  }
  using Steady = std::chrono::steady_clock;
  const auto end = Steady::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  const int cancel_fd = cancel_ != nullptr ? cancel_->descriptor() : -1;
  pollfd entries[2] = {{handle_, events, 0}, {cancel_fd, POLLIN, 0}};
  // Without a token descriptor only the socket entry is polled, so entries[1].revents stays 0.
  const nfds_t count = cancel_fd >= 0 ? 2 : 1;
  for (;;) {
    if (cancel_ != nullptr && cancel_->IsCancelled()) {
      return POLLNVAL;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now());
    const int wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    const int ready = ::poll(entries, count, wait);
    // A readable cancel descriptor wins even when the socket is ready in the same poll.
    if (ready > 0 && entries[1].revents != 0) {
      return POLLNVAL;
    }
    if (ready >= 0) {
      return ready == 0 ? 0 : entries[0].revents;
    }
    if (errno != EINTR) {
      return POLLERR;
    }
  }
}

bool TcpSocket::WaitReadable(int timeout_ms) {
  return WaitFor(POLLIN, timeout_ms) != 0;
}

bool TcpSocket::WaitWritable(int timeout_ms) {
  // A stored handshake failure counts as writable at once, so the following Send reports it
  // without waiting.
  if (connect_error_ != 0) {
    return true;
  }
  return WaitFor(POLLOUT, timeout_ms) != 0;
}

void TcpSocket::ShutdownBoth() {
  if (handle_ >= 0) {
    ::shutdown(handle_, SHUT_RDWR);
  }
}

void TcpSocket::Close() {
  if (handle_ >= 0) {
    ::close(handle_);
  }
  handle_ = -1;
  // A new socket starts out blocking, so blocking_ goes back to true.
  blocking_ = true;
  receive_timeout_ms_ = 0;
  send_timeout_ms_ = 0;
  connect_pending_ = false;
  connect_error_ = 0;
}

}  // namespace krv
