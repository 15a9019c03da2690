// A hostile server on loopback that answers every binding request with a reply of the
// test's own making, framed under the binding commands' built-in seed as anyone on the
// path could frame it.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "channel/frame_codec.h"
#include "foundation/markup.h"
#include "storage/builtin_keys.h"

namespace krv::test {

class ForgingServer {
 public:
  // replies: command number ("1", "15") to the plain reply text.
  explicit ForgingServer(std::map<std::string, std::string> replies)
      : replies_(std::move(replies)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 8), 0);
    EXPECT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ForgingServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  ForgingServer(const ForgingServer&) = delete;
  ForgingServer& operator=(const ForgingServer&) = delete;

  int port() const { return port_; }

 private:
  // Polls in short rounds so that the destructor's stop is seen; every loop is bounded
  // by the stop flag or by the size of a request.
  void Serve() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Answer(connection);
      close(connection);
    }
  }

  void Answer(int connection) {
    std::string bytes;
    char buffer[4096];
    while (bytes.find(kEndMarker) == std::string::npos && bytes.size() < (1 << 20) && !stop_) {
      pollfd wait{connection, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    RequestFrame frame;
    std::string text;
    std::string error;
    if (!SplitRequestFrame(bytes.substr(0, bytes.find(kEndMarker)), frame) ||
        !OpenFrameBody(frame.cipher, GetFrameSeed(), text, error)) {
      return;
    }
    const std::string reply = replies_[GetTagValue(text, "<cmd>", "</cmd>")];
    const std::string answer = BuildReplyFrame(reply, GetFrameSeed());
    (void)send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  std::map<std::string, std::string> replies_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace krv::test
