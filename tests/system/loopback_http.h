// A small HTTP peer on 127.0.0.1 with a free port, serving from its own threads for the
// life of the object. It writes exactly the bytes a handler returns, so tests control
// the wire: status lines, a missing Content-Length, replies that arrive late.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace krv::test {

// Holds only the head of one request, as split and parsed by LoopbackHttpServer::Serve and Parse.
struct HttpRequest {
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names lower-cased
  // The id comes from AcceptLoop's counter, in accept order.
  int connection = 0;                          // 1 for the first accepted connection, ...

  // If there is no '?', find gives npos and substr returns the whole target.
  std::string Path() const { return target.substr(0, target.find('?')); }
  // The percent-decoded value of a query parameter; empty when absent.
  std::string Query(const std::string& name) const {
    // Scans the pairs split on '&' and returns the first whose key matches. A matching key with no
    // '=' gives an empty value. For example, "/a?ip=1&u=x" asked for "u" skips "ip=1" and returns
    // "x".
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return {};
    std::string rest = target.substr(question + 1);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string pair = rest.substr(0, amp);
      const std::size_t equals = pair.find('=');
      if (pair.substr(0, equals) == name) {
        return equals == std::string::npos ? std::string() : Decode(pair.substr(equals + 1));
      }
      rest = amp == std::string::npos ? std::string() : rest.substr(amp + 1);
    }
    return {};
  }
  // Parse lower-cases the names, so the lookup key must be lower case too.
  std::string Header(const std::string& lower_name) const {
    const auto found = headers.find(lower_name);
    return found == headers.end() ? std::string() : found->second;
  }

 private:
  // Turns %XX into the byte it names and '+' into a space, so "a%2Cb%201" becomes "a,b 1". A '%'
  // without two characters after it is copied as it stands.
  static std::string Decode(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += text[i] == '+' ? ' ' : text[i];
      }
    }
    return decoded;
  }
};

// The bytes are sent exactly as given, after waiting out the delay.
struct RawReply {
  std::string bytes;
  bool close_after = false;  // close the connection once the bytes are out
  std::chrono::milliseconds delay{0};
};

// A complete reply with Content-Length, keeping the connection open.
inline RawReply ReplyWithLength(int status, const std::string& body) {
  // Content-Length counts bytes, so UTF-8 text is measured in its encoded length.
  return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\n" +
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
          false, std::chrono::milliseconds(0)};
}

// A reply without Content-Length whose body ends where the connection closes.
inline RawReply ReplyUntilClose(int status, const std::string& body) {
  // close_after makes Serve close the socket after sending, and that close is the only end of the
  // body.
  return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\n" +
              "Connection: close\r\n\r\n" + body,
          true, std::chrono::milliseconds(0)};
}

// A reply in chunks, without Content-Length, keeping the connection open.
inline RawReply ReplyChunked(int status, const std::string& body) {
  char size[32];
  // The chunk size is in hex: the 14-byte "<addr>x</addr>" is announced as "e". The trailing "0"
  // chunk ends the body.
  std::snprintf(size, sizeof(size), "%zx", body.size());
  return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\n" +
              "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n",
          false, std::chrono::milliseconds(0)};
}

class LoopbackHttpServer {
 public:
  using Handler = std::function<RawReply(const HttpRequest&)>;

  // sin_port stays 0, so bind takes a free port, which getsockname then reports. On any failure a
  // test failure is recorded, no thread starts and port_ stays 0.
  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback port";
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  // stop_ is set first so every loop ends within one 20 ms poll or 5 ms sleep. The acceptor is
  // joined before the swap so no thread is added afterwards. Connection threads are joined outside
  // the lock because Serve takes mutex_ to record requests.
  ~LoopbackHttpServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections.swap(connections_);
    }
    for (std::thread& connection : connections) connection.join();
    if (listener_ >= 0) close(listener_);
  }
  // The threads capture this, so the object must stay where it is.
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Address(const std::string& target) const { return "http://" + HostPort() + target; }

  // Every request received so far.
  std::vector<HttpRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // The 20 ms limit lets the callers recheck stop_ regularly instead of blocking.
  bool Readable(int fd) {
    pollfd poll_fd{fd, POLLIN, 0};
    return poll(&poll_fd, 1, 20) > 0;
  }

  // Each accepted socket gets its own thread, and ids start at 1.
  void AcceptLoop() {
    int count = 0;
    while (!stop_) {
      if (!Readable(listener_)) continue;
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int id = ++count;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.emplace_back([this, fd, id] { Serve(fd, id); });
    }
  }

  // Buffers bytes until a blank line ends a head, then answers each complete head in turn on the
  // same socket. The loop ends on peer close, a send error, close_after or stop_.
  void Serve(int fd, int connection) {
    std::string pending;
    while (!stop_) {
      const std::size_t end = pending.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (!Readable(fd)) continue;
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      HttpRequest request = Parse(pending.substr(0, end), connection);
      // Drops the head together with its four-byte "\r\n\r\n" terminator.
      pending.erase(0, end + 4);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The request is recorded before the handler and its delay run, so a test sees it even
        // when the reply never arrives.
        requests_.push_back(request);
      }
      const RawReply reply = handler_(request);
      const auto due = std::chrono::steady_clock::now() + reply.delay;
      // The delay is waited out in 5 ms steps so the destructor can cut it short.
      while (!stop_ && std::chrono::steady_clock::now() < due) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL) < 0 || reply.close_after) {
        break;
      }
    }
    close(fd);
  }

  // The target is the text between the first and last space of the request line, so "GET /a?x=1
  // HTTP/1.1" gives "/a?x=1". Header lines without a colon are skipped. Names are lower-cased,
  // leading spaces are dropped from values, and a repeated name keeps its last value.
  static HttpRequest Parse(const std::string& head, int connection) {
    HttpRequest request;
    request.connection = connection;
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const std::size_t space = first.find(' ');
    request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
    while (line_end != std::string::npos) {
      const std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      const std::string line = head.substr(start, line_end - start);
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      request.headers[name] = value == std::string::npos ? std::string() : line.substr(value);
    }
    return request;
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<HttpRequest> requests_;
};

}  // namespace krv::test
