// A bare client for the peer's tests: builds request frames with the frame codec and
// talks over a plain loopback socket, so each test controls exactly what is sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "channel/frame_codec.h"
#include "storage/builtin_keys.h"

namespace krv::peer::test {

inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the pieces one after another and reads until the peer closes or timeout_ms
// passes without data. Returns the raw reply bytes.
inline std::string ExchangeBytes(int port, const std::vector<std::string>& pieces, int pause_ms = 0,
                                 int timeout_ms = 5000) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) {
    return {};
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pause_ms > 0) {
      ::usleep(static_cast<useconds_t>(pause_ms) * 1000);
    }
    ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
  }
  std::string reply;
  char buffer[65536];
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, timeout_ms) > 0) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      break;
    }
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return reply;
}

inline std::string MakeFrame(std::string_view request, std::string_view user,
                             std::string_view seed) {
  std::string frame;
  std::string reason;
  BuildRequestFrame(request, user, seed, GetFrameSeed(), frame, reason);
  return frame;
}

// The reply text of a reply frame, or "!" + the reason it could not be read.
inline std::string OpenReply(std::string_view bytes, std::string_view seed) {
  if (!bytes.starts_with(kReplyHeader) || !bytes.ends_with(kEndMarker)) {
    return "!frame";
  }
  bytes.remove_prefix(kReplyHeader.size());
  bytes.remove_suffix(kEndMarker.size());
  std::string text;
  std::string error;
  return OpenFrameBody(bytes, seed, text, error) ? text : "!" + error;
}

inline std::string RequestText(std::string_view user, std::string_view pass, int command,
                               std::string_view payload = {}) {
  return "<user>" + std::string(user) + "</user><pass>" + std::string(pass) + "</pass><cmd>" +
         std::to_string(command) + "</cmd>" + std::string(payload);
}

// One request under the seed (the built-in seed for commands 1 and 15).
inline std::string Ask(int port, std::string_view request, std::string_view user,
                       std::string_view seed) {
  return OpenReply(ExchangeBytes(port, {MakeFrame(request, user, seed)}), seed);
}

}  // namespace krv::peer::test
