// A thin TCP layer over POSIX sockets that behaves the way the exchange expects of
// Winsock: every failure is a Winsock error number, a non-blocking connect only starts
// the handshake (its outcome shows at the first send), and a receive time-out on a
// blocking socket reads as "timed out".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct sockaddr_in;

namespace krv {

class CancelToken;

// bytes >= 0 on success (0 from a receive: the peer closed in order); -1 with error.
struct SocketResult {
  long bytes = -1;
  int error = 0;
};

// What one framed exchange needs of a connected stream. The exchange's pauses are
// waits on the socket, so they end as soon as there is something to do.
class StreamSocket {
 public:
  virtual ~StreamSocket() = default;
  virtual SocketResult Send(std::string_view bytes) = 0;
  virtual SocketResult Receive(char* buffer, std::size_t size) = 0;
  // Wait at most timeout_ms until a receive (send) would not block: data, a close or an
  // error is there to be picked up. True when that happened before the time ran out, or
  // when the socket's cancel token was cancelled meanwhile.
  virtual bool WaitReadable(int timeout_ms) = 0;
  virtual bool WaitWritable(int timeout_ms) = 0;
};

// One IPv4 TCP socket. The destructor closes a socket that is still open.
class TcpSocket final : public StreamSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Each returns 0 or a Winsock error number.
  int Open();
  // Every wait, and every blocking call, also ends when token is cancelled (nullptr:
  // none). The token must outlive the socket's use of it.
  void SetCancelToken(const CancelToken* token) { cancel_ = token; }
  int SetNonBlocking();
  int SetReceiveTimeout(int milliseconds);
  // Bounds a blocking connect or send; a blocking call that runs out reads as timed out.
  int SetSendTimeout(int milliseconds);
  // address in host byte order. A non-blocking socket answers kWsaWouldBlock while the
  // handshake runs, also when it is already known to fail: as with Winsock, the refusal
  // then shows at the sends.
  int Connect(std::uint32_t address, std::uint16_t port);

  SocketResult Send(std::string_view bytes) override;
  SocketResult Receive(char* buffer, std::size_t size) override;
  bool WaitReadable(int timeout_ms) override;
  bool WaitWritable(int timeout_ms) override;

  void ShutdownBoth();
  void Close();
  bool IsOpen() const { return handle_ >= 0; }

 private:
  // Learns the outcome of a pending non-blocking connect without waiting; 0 while it
  // is still running or once it succeeded.
  void SettlePendingConnect();
  // Why a send or receive can't run now (no socket, connect refused or still running),
  // as a Winsock number; 0 when it can.
  int TransferError();
  // The socket's revents, POLLERR on a failed poll, 0 when the time ran out; a cancel
  // reads as POLLNVAL.
  int WaitFor(short events, int timeout_ms);
  // A blocking call that could sleep past a cancel waits in poll first: the timeout_ms
  // of the socket's own time-out. 0 when the call may go ahead, else its Winsock error.
  int AwaitBlockingCall(short events, int timeout_ms);
  int ConnectBlockingCancellable(const sockaddr_in& target);

  const CancelToken* cancel_ = nullptr;
  int receive_timeout_ms_ = 0;  // 0: none, as with the socket option
  int send_timeout_ms_ = 0;
  int handle_ = -1;
  bool blocking_ = true;
  bool connect_pending_ = false;
  int connect_error_ = 0;  // the refusal every later send reports
};

}  // namespace krv
