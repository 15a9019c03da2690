#include "channel/sock_client.h"

#include <algorithm>
#include <cstdint>

#include "channel/message_frame.h"
#include "channel/winsock_errors.h"
#include "foundation/clock.h"

namespace krv {
namespace {

bool IsScanBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// One "%d" of a formatted scan: blanks, an optional sign, at least one digit. Values
// far out of range are kept out of range rather than wrapped.
bool ScanNumber(std::string_view text, std::size_t& at, long& value) {
  while (at < text.size() && IsScanBlank(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t digits = at;
  value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min(value * 10 + (text[at] - '0'), 100000L);
  }
  if (negative) {
    value = -value;
  }
  return at > digits;
}

bool ParseIPv4Text(std::string_view text, std::uint32_t& address) {
  // The scan stops at a zero byte, as it would in a C string.
  text = text.substr(0, text.find('\0'));
  address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') {
        return false;
      }
      ++at;
    }
    long value = 0;
    if (!ScanNumber(text, at, value) || value < 0 || value > 255) {
      return false;
    }
    address = (address << 8) | static_cast<std::uint32_t>(value);
  }
  return true;
}

std::string WithCode(std::string_view before, int code, std::string_view after) {
  std::string text(before);
  text.append(std::to_string(code)).append(after);
  return text;
}

// True when a cancel cut the pause short.
bool PauseUnlessCancelled(const ExchangeLimits& limits, int milliseconds) {
  if (limits.cancel != nullptr) {
    return limits.cancel->Pause(milliseconds);
  }
  SleepMs(milliseconds);
  return false;
}

}  // namespace

bool IsIPv4Text(std::string_view text) {
  std::uint32_t address = 0;
  return ParseIPv4Text(text, address);
}

std::string CKrvSockClient::Connect(std::string_view address, int port, bool blocking,
                                    const ExchangeDeadline& deadline) {
  std::uint32_t target = 0;
  if (!ParseIPv4Text(address, target) || port < 1 || port > 65534) {
    std::string text = "IP地址（";
    text.append(address).append("）或端口（").append(std::to_string(port)).append("）输入不正确。");
    return text;
  }
  // Winsock needs a start-up call ("初始化Winsock失（%d）" when it fails); POSIX sockets
  // need none, so that failure cannot happen here.
  if (const int error = socket_.Open(); error != 0) {
    return WithCode("Socket() error（", error, "）");
  }
  socket_.SetCancelToken(limits_.cancel.get());
  if (!blocking) {
    if (const int error = socket_.SetNonBlocking(); error != 0) {
      return WithCode("ioctlsocket失败（", error, "）");
    }
  }
  // As before, a refused time-out setting does not stop the exchange.
  socket_.SetReceiveTimeout(limits_.receive_timeout_ms);
  int error = 0;
  for (int call = 1; call <= kConnectCalls; ++call) {
    if (blocking) {
      // A blocking connect to a host that never answers would otherwise outlast the
      // exchange's bound by minutes.
      socket_.SetSendTimeout(std::max(deadline.Clip(limits_.total_ms), 1));
    }
    error = socket_.Connect(target, static_cast<std::uint16_t>(port));
    if (error == 0 || error == kWsaWouldBlock || error == kWsaIsConnected) {
      return {};
    }
    if (IsCancelled(limits_.cancel)) {
      return std::string(kCancelledReply);
    }
    if (deadline.Passed()) {
      return MakeTimeoutText(limits_);
    }
    if (call < kConnectCalls) {
      const int pause_ms = deadline.Clip(limits_.connect_pause_ms);
      if (PauseUnlessCancelled(limits_, pause_ms)) {
        return std::string(kCancelledReply);
      }
    }
  }
  return WithCode("无法连接到目标服务器（", error, "）");
}

std::string CKrvSockClient::Exchange(std::string_view address, int port, std::string_view request,
                                     std::string_view user, std::string_view seed, bool blocking) {
  if (IsCancelled(limits_.cancel)) {
    return std::string(kCancelledReply);
  }
  const ExchangeDeadline deadline(limits_.total_ms);
  std::string error = Connect(address, port, blocking, deadline);
  if (!error.empty()) {
    socket_.Close();
    return error;
  }
  FrameResult result = ExchangeFrame(socket_, request, user, seed, true, limits_, deadline);
  if (socket_.IsOpen()) {
    socket_.ShutdownBoth();
    socket_.Close();
  }
  return std::move(result.text);
}

}  // namespace krv
