// The time and size bounds of one server exchange. The defaults are the product's;
// tests shrink them so that a silent or refusing server costs milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "channel/cancel_token.h"

namespace krv {

// The counts of the retries are fixed; only their pauses and the outer bounds move.
inline constexpr int kConnectCalls = 6;
inline constexpr int kSendCalls = 5;
// Failed sends and failed reads share one counter; reading stops once it passes this.
inline constexpr int kFailureLimit = 5;

struct ExchangeLimits {
  int connect_pause_ms = 1000;    // between connect calls of a blocking socket
  int retry_pause_ms = 100;       // at most, between send calls and between read attempts
  int reply_idle_ms = 5000;       // waiting for data within one reading: 500 rounds of 10 ms
  int receive_timeout_ms = 2000;  // a blocking socket's receive time-out
  int total_ms = 60000;           // the whole exchange, connect included
  std::size_t max_reply_bytes = std::size_t{64} << 20;
  // When set and cancelled, the exchange ends at once with kCancelledReply.
  std::shared_ptr<CancelToken> cancel;
};

// The result of an exchange given up on request: no "<ok>", so every caller treats it as
// a failure; the owner of the token knows it asked for it and shows nothing.
inline constexpr std::string_view kCancelledReply = "<err><data>通信已取消</data>";

// "<err><data>与服务器通信超时（60秒）</data>" for the total bound in force.
std::string MakeTimeoutText(const ExchangeLimits& limits);
// "<err><data>回复数据超过64MB上限</data>" for the size bound in force.
std::string MakeOversizeText(const ExchangeLimits& limits);

// The end of an exchange's total time, read from the process clock.
class ExchangeDeadline {
 public:
  explicit ExchangeDeadline(int total_ms);
  bool Passed() const;
  // wait_ms cut to what is left (never negative).
  int Clip(int wait_ms) const;

 private:
  std::uint64_t end_ticks_;
};

}  // namespace krv
