/*
 * Runs a TCP server that answers one encrypted request per connection. Start opens the state
 * store, binds the listening socket and runs AcceptLoop on its own thread. Each accepted
 * connection gets a worker thread that reads one frame up to the end marker and decrypts it with
 * the frame seed or a bound user's connection key. The worker passes the text to CommandHandler
 * and sends the reply, bent by the fault setting it copied. One mutex guards the stop flag, the
 * active count, the open descriptors, the fault setting and the kept request texts. Stop sets the
 * flag, shuts the open sockets, wakes the accept thread through a pipe and joins every thread.
 */
#include "krvsafe-peer/peer_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "channel/aes_cipher.h"
#include "channel/frame_codec.h"
#include "foundation/markup.h"
#include "krvsafe-peer/command_handler.h"
#include "krvsafe-peer/day_log_store.h"
#include "krvsafe-peer/notice_lines.h"
#include "krvsafe-peer/state_store.h"
#include "storage/builtin_keys.h"

namespace krv::peer {
namespace {

// Once more than 1,048,576 bytes have arrived without the end marker, reading stops and the
// connection is dropped. The last recv can overshoot by up to one buffer.
constexpr std::size_t kMaxRequestBytes = 1 << 20;
// Only the newest 100 decrypted request texts are kept for ReceivedRequests.
constexpr std::size_t kKeptRequests = 100;
// Used for SO_SNDTIMEO: a send blocked for this long fails, which ends the reply.
constexpr int kSendTimeoutSeconds = 60;
// How long the drain after a reply waits for each further client byte or for the client's close.
constexpr int kLingerMs = 2000;

// With neither a folder nor a state path the result is empty, so the logs live in memory.
std::string LogFolderOf(const PeerOptions& options) {
  if (!options.log_folder.empty()) {
    return options.log_folder;
  }
  return options.state_path.empty() ? std::string() : options.state_path + ".logs";
}

// MSG_NOSIGNAL makes a send to a closed connection fail with an error in place of SIGPIPE. A send
// of zero bytes also counts as failure, so the loop cannot spin.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The frame goes out in slices as it is encrypted; corked, the slices leave in full
// segments and the last one as soon as the frame is complete.
void SendReplyFrame(int fd, const Reply& reply, std::string_view seed) {
  int cork = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);
  const auto pieces = reply.Pieces();
  // Encrypts straight from the reply's three pieces, so a shared day log is never joined into one
  // string first.
  WriteReplyFrame(pieces, seed, [fd](std::string_view bytes) { return SendAll(fd, bytes); });
  cork = 0;
  ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);
}

// The reply as a frame whose CRC element is off by one.
std::string BuildWrongCrcFrame(std::string_view body, std::string_view seed) {
  // The CRC is taken over the body and raised by one modulo 65536, so 0xFFFF becomes 0. The rest
  // is encrypted and framed like a normal reply.
  const std::string plain =
      std::string(body) + "<crc>" + std::to_string((Crc16(body) + 1) & 0xFFFF) + "</crc>";
  AesContext context;
  std::string cipher;
  std::string reason;
  EncryptWithKey(context, MakeKeyText(seed, 0), plain, cipher, reason);
  return std::string(kReplyHeader) + cipher + std::string(kEndMarker);
}

// Closing with a zero linger time sends a reset in place of the orderly close.
void ResetConnection(int fd) {
  // SO_LINGER on with zero time; the close performed later by the worker turns into a reset.
  const linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

}  // namespace

// An unknown name returns false and leaves mode unchanged.
bool ParseFaultMode(std::string_view name, FaultMode& mode) {
  static constexpr std::pair<std::string_view, FaultMode> kModes[] = {
      {"none", FaultMode::None},         {"delay", FaultMode::Delay},
      {"pieces", FaultMode::Pieces},     {"close", FaultMode::CloseWithoutReply},
      {"garbage", FaultMode::Garbage},   {"wrongcrc", FaultMode::WrongCrc},
      {"silent", FaultMode::Silent},     {"reset", FaultMode::ResetAfterReply},
      {"wrongkey", FaultMode::WrongKey}, {"drip", FaultMode::Drip},
  };
  for (const auto& [text, value] : kModes) {
    if (name == text) {
      mode = value;
      return true;
    }
  }
  return false;
}

// handler keeps references to store and logs. Members are initialised in declaration order, so
// they must stay declared before handler.
struct PeerServer::Impl {
  explicit Impl(const PeerOptions& options)
      : options(options),
        store(options.state_path),
        logs(LogFolderOf(options)),
        handler(store, logs, options.protection_off_minutes) {}

  // done is the worker's last write, so ReapFinishedWorkers joins only threads that are about to
  // return.
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // The reply and the key it goes out under: the seed, or the connection key of a keyed frame.
  struct Answer {
    Reply body;
    std::string seed;
  };

  void AcceptLoop();
  void ServeConnection(int fd, const std::string& caller_ip);
  bool ReadRequestFrame(int fd, std::string& bytes);
  Answer AnswerFrame(const std::string& bytes, const std::string& caller_ip);
  void SendReply(int fd, const Answer& answer, const FaultOptions& fault);
  // Waits up to milliseconds; false when the server is stopping.
  bool PauseUnlessStopping(int milliseconds);
  void ReapFinishedWorkers();
  void Log(const std::string& line) const {
    if (options.log) {
      options.log(line);
    }
  }

  PeerOptions options;
  std::string seed;
  StateStore store;
  DayLogStore logs;
  CommandHandler handler;
  // Points at PeerServer's counter and is set in PeerServer's constructor.
  std::atomic<int>* connection_count = nullptr;

  int listen_fd = -1;
  // Stop writes a byte to the write end to wake AcceptLoop's poll on the read end.
  int wake_pipe[2] = {-1, -1};
  std::thread accept_thread;
  // Touched only by the accept thread and by Stop after it joined that thread, so it needs no
  // lock.
  std::list<std::unique_ptr<Worker>> workers;  // touched by the accept thread and Stop

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  bool stopping = false;
  // Connections being served. AcceptLoop holds off once this reaches options.max_connections.
  int active = 0;
  // Lets Stop shut sockets whose workers are blocked in poll or recv.
  std::set<int> open_fds;
  FaultOptions fault;
  std::deque<std::string> requests;
};

// True after the full wait, false at once when stopping is or becomes set. Negative times count as
// zero, and a wake-up without stopping keeps waiting.
bool PeerServer::Impl::PauseUnlessStopping(int milliseconds) {
  std::unique_lock lock(mutex);
  return !changed.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                           [this] { return stopping; });
}

// Joins finished workers so the list does not grow with every connection served.
void PeerServer::Impl::ReapFinishedWorkers() {
  for (auto it = workers.begin(); it != workers.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

void PeerServer::Impl::AcceptLoop() {
  while (true) {
    pollfd waits[2] = {{listen_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
      return;
    }
    // Any event on the pipe ends the loop before another accept.
    if (waits[1].revents != 0) {
      return;
    }
    if ((waits[0].revents & POLLIN) == 0) {
      continue;
    }
    sockaddr_in remote{};
    socklen_t remote_size = sizeof remote;
    const int fd =
        ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&remote), &remote_size, SOCK_CLOEXEC);
    // A failed accept waits 10 ms, or ends the loop if the server is stopping.
    if (fd < 0) {
      // Out of descriptors or an aborted connection: let it pass instead of spinning.
      if (!PauseUnlessStopping(10)) {
        return;
      }
      continue;
    }
    // The listener is AF_INET only, so the caller is always an IPv4 address.
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &remote.sin_addr, address, sizeof address);
    ReapFinishedWorkers();
    {
      std::unique_lock lock(mutex);
      // While max_connections are being served, the already accepted socket waits here unserved
      // rather than being refused. A worker's notify_all or Stop wakes the wait.
      changed.wait(lock, [this] { return stopping || active < options.max_connections; });
      if (stopping) {
        ::close(fd);
        return;
      }
      ++active;
      // Registered under the lock, so Stop can shut this socket down from now on.
      open_fds.insert(fd);
    }
    ++*connection_count;
    auto worker = std::make_unique<Worker>();
    // The reference stays valid because the Worker sits in a unique_ptr in the list and is only
    // erased after its thread is joined.
    Worker& started = *worker;
    workers.push_back(std::move(worker));
    // The worker removes its descriptor from open_fds and closes it under one lock, so Stop never
    // shuts down a number that was already closed and possibly reused.
    started.thread = std::thread([this, fd, caller = std::string(address), &started] {
      ServeConnection(fd, caller);
      {
        std::lock_guard guard(mutex);
        open_fds.erase(fd);
        ::close(fd);
        --active;
      }
      // Wakes AcceptLoop if it waits for a free slot.
      changed.notify_all();
      started.done = true;
    });
  }
}

// All reads share one deadline of options.read_timeout_ms, so a sender trickling bytes cannot
// stretch it.
bool PeerServer::Impl::ReadRequestFrame(int fd, std::string& bytes) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.read_timeout_ms);
  char buffer[16384];
  while (bytes.size() <= kMaxRequestBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd wait{fd, POLLIN, 0};
    // A poll timeout (0) or error ends the read as failed.
    if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0) {
      return false;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    // The search restarts kEndMarker.size() - 1 bytes before the old end, so a marker split across
    // two recv calls is still found. If the marker were 5 bytes and 100 bytes were held, the
    // search would start at 96.
    const std::size_t search_from =
        bytes.size() >= kEndMarker.size() - 1 ? bytes.size() - (kEndMarker.size() - 1) : 0;
    bytes.append(buffer, static_cast<std::size_t>(n));
    const std::size_t marker = bytes.find(kEndMarker, search_from);
    if (marker != std::string::npos) {
      // Bytes after the marker are discarded; only one request is served per connection.
      bytes.resize(marker + kEndMarker.size());
      return true;
    }
  }
  return false;
}

PeerServer::Impl::Answer PeerServer::Impl::AnswerFrame(const std::string& bytes,
                                                       const std::string& caller_ip) {
  RequestFrame frame;
  if (!SplitRequestFrame(bytes, frame)) {
    Log(caller_ip + " refused: frame header");
    // A frame whose header cannot be split has no known key, so the refusal goes out under the
    // seed.
    return {MakeErrorReply("数据头错误"), seed};
  }
  std::string key = seed;
  if (frame.keyed) {
    // A keyed frame's key is found by comparing its marker with MakeUserMarker of every user that
    // holds a connection key. When several match, the last one in the list wins.
    const PeerState state = store.Snapshot();
    const PeerUser* owner = nullptr;
    for (const PeerUser& user : state.users) {
      if (MakeUserMarker(user.name) == frame.user_marker && !user.connection_key.empty()) {
        owner = &user;
      }
    }
    if (owner == nullptr) {
      Log(caller_ip + " refused: no bound user for the frame's marker");
      return {MakeErrorReply("授权失败：连接密钥无效，请重新绑定"), seed};
    }
    key = owner->connection_key;
  }
  std::string text;
  std::string error;
  if (!OpenFrameBody(frame.cipher, key, text, error)) {
    Log(caller_ip + " refused: " + error);
    // A decryption failure is answered under the key that was tried.
    return {MakeErrorReply(error), key};
  }
  {
    std::lock_guard guard(mutex);
    // Stored before the handler runs, so refused commands are kept too.
    requests.push_back(text);
    if (requests.size() > kKeptRequests) {
      requests.pop_front();
    }
  }
  // The user marker is passed only for keyed frames, as RequestOrigin expects.
  Reply body = handler.Handle(text, {caller_ip, frame.keyed, frame.keyed ? frame.user_marker : ""});
  // A refusal is a short text, all of it in the head.
  Log(caller_ip + " cmd " + GetTagValue(text, "<cmd>", "</cmd>") + " user " +
      GetTagValue(text, "<user>", "</user>") + ": " +
      (body.IsOk() ? std::string("ok") : GetTagValue(body.head, "<data>", "</data>")));
  return {std::move(body), key};
}

// Each broken-frame mode sends and returns. Delay and every other mode end in the normal corked
// send.
void PeerServer::Impl::SendReply(int fd, const Answer& answer, const FaultOptions& fault) {
  switch (fault.mode) {
    case FaultMode::Garbage: {
      // Text() joins the pieces into one string, unlike the normal send.
      std::string frame = BuildReplyFrame(answer.body.Text(), answer.seed);
      // The frame's first kReplyHeader.size() bytes become "ERR", so it no longer starts with the
      // reply header.
      frame.replace(0, kReplyHeader.size(), "ERR");
      SendAll(fd, frame);
      return;
    }
    case FaultMode::WrongCrc:
      SendAll(fd, BuildWrongCrcFrame(answer.body.Text(), answer.seed));
      return;
    case FaultMode::WrongKey:
      // Encrypted under seed + "?", which the client's expected key cannot open.
      SendAll(fd, BuildReplyFrame(answer.body.Text(), answer.seed + "?"));
      return;
    case FaultMode::Pieces:
    case FaultMode::Drip: {
      const std::string frame = BuildReplyFrame(answer.body.Text(), answer.seed);
      // Drip sends one byte at a time; Pieces sends piece_size bytes, at least 1. With a 10-byte
      // frame and piece size 4 that is 4, 4 and 2 bytes, with a pause before the second and third.
      const std::size_t piece = static_cast<std::size_t>(
          fault.mode == FaultMode::Drip ? 1 : std::max(1, fault.piece_size));
      for (std::size_t at = 0; at < frame.size(); at += piece) {
        // A stop during a pause, or a failed send, ends the reply early.
        if ((at > 0 && !PauseUnlessStopping(fault.piece_pause_ms)) ||
            !SendAll(fd, std::string_view(frame).substr(at, piece))) {
          return;
        }
      }
      return;
    }
    case FaultMode::Delay:
      // Delay waits first and then sends normally, unless the server is stopping.
      if (!PauseUnlessStopping(fault.delay_ms)) {
        return;
      }
      break;
    default:
      break;
  }
  SendReplyFrame(fd, answer.body, answer.seed);
}

void PeerServer::Impl::ServeConnection(int fd, const std::string& caller_ip) {
  timeval send_timeout{kSendTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  std::string bytes;
  if (!ReadRequestFrame(fd, bytes)) {
    Log(caller_ip + " dropped: incomplete request");
    return;
  }
  // Copied once under the lock, so a SetFault during this connection cannot change its behaviour
  // halfway.
  FaultOptions current;
  {
    std::lock_guard guard(mutex);
    current = fault;
  }
  // The request is read but nothing is sent; the worker then closes the socket.
  if (current.mode == FaultMode::CloseWithoutReply) {
    return;
  }
  if (current.mode == FaultMode::Silent) {
    // Holds the connection until Stop. AnswerFrame never runs, so the request is neither handled
    // nor kept.
    PauseUnlessStopping(std::numeric_limits<int>::max());
    return;
  }
  SendReply(fd, AnswerFrame(bytes, caller_ip), current);
  if (current.mode == FaultMode::ResetAfterReply) {
    ResetConnection(fd);  // the close that follows sends the reset
    return;
  }
  // Closing with unread bytes would reset the connection and the client would count the
  // reply as failed, so finish sending first and let the client close.
  ::shutdown(fd, SHUT_WR);
  // Drains until the client closes (recv returns 0), an error occurs or kLingerMs pass with
  // nothing to read.
  pollfd wait{fd, POLLIN, 0};
  char sink[4096];
  while (::poll(&wait, 1, kLingerMs) > 0 && ::recv(fd, sink, sizeof sink, 0) > 0) {
  }
}

// The pointer can only be set once Impl exists.
PeerServer::PeerServer(PeerOptions options) : impl_(std::make_unique<Impl>(options)) {
  impl_->connection_count = &connection_count_;
}

PeerServer::~PeerServer() {
  Stop();
}

// fail records the reason and closes any listening socket opened so far.
bool PeerServer::Start(std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error != nullptr) {
      *error = reason;
    }
    if (impl_->listen_fd >= 0) {
      ::close(impl_->listen_fd);
      impl_->listen_fd = -1;
    }
    return false;
  };
  // A running server refuses a second Start; after Stop the thread is no longer joinable and Start
  // may run again.
  if (impl_->accept_thread.joinable()) {
    return fail("already started");
  }
  // An empty frame_seed option falls back to GetFrameSeed().
  impl_->seed = impl_->options.frame_seed.empty() ? GetFrameSeed() : impl_->options.frame_seed;
  std::string reason;
  if (!impl_->store.Open(reason)) {
    return fail("state file: " + reason);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(impl_->options.port));
  // Port 0 passes this check and lets the system pick; getsockname reads the chosen port back
  // below.
  if (impl_->options.port < 0 || impl_->options.port > 65535 ||
      ::inet_pton(AF_INET, impl_->options.address.c_str(), &local.sin_addr) != 1) {
    return fail("bad address or port: " + impl_->options.address + ":" +
                std::to_string(impl_->options.port));
  }
  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listen_fd < 0) {
    return fail(std::string("socket: ") + std::strerror(errno));
  }
  // SO_REUSEADDR lets a restarted server bind a port whose old connections are still in TIME_WAIT.
  const int reuse = 1;
  ::setsockopt(impl_->listen_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(impl_->listen_fd, 128) != 0) {
    return fail(impl_->options.address + ":" + std::to_string(impl_->options.port) + ": " +
                std::strerror(errno));
  }
  socklen_t local_size = sizeof local;
  ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&local), &local_size);
  port_ = ntohs(local.sin_port);
  if (::pipe2(impl_->wake_pipe, O_CLOEXEC) != 0) {
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  {
    std::lock_guard guard(impl_->mutex);
    // Cleared so a server that was stopped can be started again.
    impl_->stopping = false;
  }
  impl_->accept_thread = std::thread([this] { impl_->AcceptLoop(); });
  return true;
}

void PeerServer::Stop() {
  // Stop without Start, or a second Stop, returns at once.
  if (!impl_->accept_thread.joinable()) {
    return;
  }
  {
    std::lock_guard guard(impl_->mutex);
    impl_->stopping = true;
    // Shutting down rather than closing makes workers blocked in poll or recv return, while each
    // worker still owns and closes its descriptor.
    for (const int fd : impl_->open_fds) {
      ::shutdown(fd, SHUT_RDWR);
    }
  }
  // Wakes PauseUnlessStopping waits and AcceptLoop's wait for a free slot.
  impl_->changed.notify_all();
  const char wake = 1;
  // One byte on the pipe makes AcceptLoop's poll return; the write is retried on EINTR.
  while (::write(impl_->wake_pipe[1], &wake, 1) < 0 && errno == EINTR) {
  }
  // The accept thread is joined first, so no worker is added while the others are joined.
  impl_->accept_thread.join();
  for (const auto& worker : impl_->workers) {
    worker->thread.join();
  }
  impl_->workers.clear();
  ::close(impl_->listen_fd);
  ::close(impl_->wake_pipe[0]);
  ::close(impl_->wake_pipe[1]);
  // Resetting the descriptors keeps a later failed Start from closing a stale number.
  impl_->listen_fd = impl_->wake_pipe[0] = impl_->wake_pipe[1] = -1;
}

void PeerServer::SetFault(FaultOptions fault) {
  std::lock_guard guard(impl_->mutex);
  // Applies to connections that copy the setting after this call.
  impl_->fault = fault;
}

bool PeerServer::AddUser(std::string_view user, std::string_view password) {
  bool added = false;
  impl_->store.Update([&](PeerState& state) {
    added = SetUserPassword(state, user, password);
    return added;
  });
  // False when SetUserPassword refused the name or the password.
  return added;
}

void PeerServer::QueueNotice(std::string_view line) {
  // Cleaned before it reaches the state but, unlike the notify command, not passed through
  // MakeOperatorNotice.
  const std::string clean = CleanNoticeLine(line);
  impl_->store.Update([&](PeerState& state) {
    QueueNoticeLine(state, clean);
    return true;
  });
}

bool PeerServer::SetDayLog(std::string_view date, std::string_view content) {
  // The same store the handler reads, so the next day-log request sees it.
  return impl_->logs.Set(date, content);
}

void PeerServer::UpdateState(const std::function<void(PeerState&)>& change) {
  impl_->store.Update([&](PeerState& state) {
    change(state);
    return true;
  });
}

PeerState PeerServer::Snapshot() const {
  return impl_->store.Snapshot();
}

// Empty when the user is missing or holds no connection key.
std::string PeerServer::ConnectionKey(std::string_view user) const {
  const PeerState state = impl_->store.Snapshot();
  const PeerUser* found = FindUser(state, user);
  return found != nullptr ? found->connection_key : std::string();
}

std::vector<std::string> PeerServer::ReceivedRequests() const {
  std::lock_guard guard(impl_->mutex);
  // A copy of the kept texts, oldest first.
  return {impl_->requests.begin(), impl_->requests.end()};
}

}  // namespace krv::peer
