/*
 * Turns an exchange's bounds into its time-out and oversize error texts. It also keeps a deadline
 * as an absolute tick count on the process clock, which Passed and Clip compare with the current
 * tick.
 */
#include "channel/exchange_limits.h"

#include <algorithm>

#include "foundation/clock.h"

namespace krv {
namespace {

std::string DescribeMilliseconds(int milliseconds) {
  // Whole seconds read as seconds: 60000 gives "60秒", 1500 gives "1500毫秒".
  if (milliseconds % 1000 == 0) {
    return std::to_string(milliseconds / 1000) + "秒";
  }
  return std::to_string(milliseconds) + "毫秒";
}

std::string DescribeBytes(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  // The nonzero checks keep 0 from reading as "0MB"; 2048 gives "2KB", 1536 gives "1536字节".
  if (bytes != 0 && bytes % kMiB == 0) {
    return std::to_string(bytes / kMiB) + "MB";
  }
  if (bytes != 0 && bytes % kKiB == 0) {
    return std::to_string(bytes / kKiB) + "KB";
  }
  return std::to_string(bytes) + "字节";
}

}  // namespace

std::string MakeTimeoutText(const ExchangeLimits& limits) {
  return "<err><data>与服务器通信超时（" + DescribeMilliseconds(limits.total_ms) + "）</data>";
}

std::string MakeOversizeText(const ExchangeLimits& limits) {
  return "<err><data>回复数据超过" + DescribeBytes(limits.max_reply_bytes) + "上限</data>";
}

ExchangeDeadline::ExchangeDeadline(int total_ms)
    : end_ticks_(CurrentClock().Ticks() + static_cast<std::uint64_t>(std::max(total_ms, 0))) {}

bool ExchangeDeadline::Passed() const {
  return CurrentClock().Ticks() >= end_ticks_;
}

int ExchangeDeadline::Clip(int wait_ms) const {
  const std::uint64_t now = CurrentClock().Ticks();
  // Past the end, left is 0 rather than an unsigned wrap, so a late caller waits 0 ms.
  const std::uint64_t left = now >= end_ticks_ ? 0 : end_ticks_ - now;
  return static_cast<int>(
      std::min<std::uint64_t>(left, static_cast<std::uint64_t>(std::max(wait_ms, 0))));
}

}  // namespace krv
