#include "channel/message_frame.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "channel/frame_codec.h"
#include "channel/winsock_errors.h"
#include "foundation/clock.h"
#include "storage/builtin_keys.h"

namespace krv {
namespace {

constexpr std::size_t kReceiveChunk = std::size_t{64} << 10;
// A large reply grows its buffer fourfold at a time: few megabytes are moved and few
// fresh pages touched on the way to its full size.
constexpr std::size_t kGrowthFactor = 4;

// Searches only what arrived now, plus the bytes before it that could start a marker,
// so a reply of many megabytes is not searched over and over.
bool HoldsEndMarker(std::string_view buffer, std::size_t new_from) {
  const std::size_t overlap = kEndMarker.size() - 1;
  const std::size_t from = new_from > overlap ? new_from - overlap : 0;
  return buffer.find(kEndMarker, from) != std::string_view::npos;
}

// Errors after which what was read does not count as a complete reply.
bool EndsReadingBadly(int error) {
  return error == kWsaNetworkDown || error == kWsaTimedOut || error == kWsaConnectionReset;
}

// Send failures that stay whatever the pause: the connection was refused, reset or can't
// be routed. Sending again on the same socket only repeats them.
bool IsLastingSendError(int error) {
  return error == kWsaConnectionRefused || error == kWsaConnectionReset ||
         error == kWsaConnectionAborted || error == kWsaNetworkUnreachable ||
         error == kWsaHostUnreachable || error == kWsaNetworkDown || error == kWsaTimedOut ||
         error == kWsaShutdown || error == kWsaNotSocket;
}

bool Cancelled(const ExchangeLimits& limits) {
  return IsCancelled(limits.cancel);
}

// The bytes of a reply as they arrive, received straight into place. The room behind
// them is zeroed only once, when the buffer grows, not at every receive: over a real
// network a receive often brings a few kilobytes only.
class ReplyBuffer {
 public:
  // kReceiveChunk bytes of room behind the held bytes.
  char* Room(const ExchangeLimits& limits) {
    if (bytes_.size() < held_ + kReceiveChunk) {
      if (bytes_.capacity() < held_ + kReceiveChunk) {
        // Beyond the size bound reading stops, so the buffer never needs to be larger.
        const std::size_t ceiling = std::max(limits.max_reply_bytes, held_) + kReceiveChunk;
        bytes_.reserve(
            std::min(std::max(bytes_.capacity() * kGrowthFactor, held_ + kReceiveChunk), ceiling));
      }
      bytes_.resize(held_ + kReceiveChunk);
    }
    return bytes_.data() + held_;
  }
  void Add(std::size_t received) { held_ += received; }
  void DropLast(std::size_t count) { held_ -= count; }
  std::size_t size() const { return held_; }
  std::string_view view() const { return {bytes_.data(), held_}; }
  std::string Release() {
    bytes_.resize(held_);
    held_ = 0;
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  std::size_t held_ = 0;
};

// Reading ends well or badly, with what was read in buffer; or it is cut off by a bound
// of the whole exchange, whose text then stands in reply.
enum class ReadEnd { kWell, kBadly, kAborted };

ReadEnd ReceiveFrameBytes(StreamSocket& socket, const ExchangeLimits& limits,
                          const ExchangeDeadline& deadline, ReplyBuffer& buffer,
                          std::string& reply) {
  // The idle time is never given back: one reading waits for data this long in all.
  std::int64_t idle_left_ms = limits.reply_idle_ms;
  for (;;) {
    if (Cancelled(limits)) {
      reply = kCancelledReply;
      return ReadEnd::kAborted;
    }
    if (deadline.Passed()) {
      reply = MakeTimeoutText(limits);
      return ReadEnd::kAborted;
    }
    const SocketResult result = socket.Receive(buffer.Room(limits), kReceiveChunk);
    if (result.bytes > 0) {
      const std::size_t held = buffer.size();
      buffer.Add(static_cast<std::size_t>(result.bytes));
      if (buffer.size() > limits.max_reply_bytes) {
        reply = MakeOversizeText(limits);
        return ReadEnd::kAborted;
      }
      if (HoldsEndMarker(buffer.view(), held)) {
        // The marker is taken as the frame's last 8 bytes, wherever it was found.
        buffer.DropLast(kEndMarker.size());
        return ReadEnd::kWell;
      }
      continue;
    }
    if (result.bytes == 0) {
      return ReadEnd::kWell;
    }
    if (result.error != kWsaWouldBlock) {
      if (Cancelled(limits)) {
        continue;  // the wait gave way to the cancel: say so, not the error
      }
      return EndsReadingBadly(result.error) ? ReadEnd::kBadly : ReadEnd::kWell;
    }
    if (idle_left_ms <= 0) {
      return ReadEnd::kBadly;
    }
    // A wait that ran out counts in full even when the process clock stands still (a
    // test's fixed clock), so the bound holds on every clock.
    const int wait_ms = deadline.Clip(static_cast<int>(idle_left_ms));
    const std::uint64_t before = CurrentClock().Ticks();
    const bool ready = socket.WaitReadable(wait_ms);
    auto spent_ms = static_cast<std::int64_t>(CurrentClock().Ticks() - before);
    if (!ready) {
      spent_ms = std::max<std::int64_t>(spent_ms, wait_ms);
    }
    idle_left_ms -= spent_ms;
  }
}

}  // namespace

ReplyOutcome ReadReply(StreamSocket& socket, std::string_view seed, const ExchangeLimits& limits,
                       const ExchangeDeadline& deadline, std::string& reply) {
  reply.clear();
  ReplyBuffer received;
  const ReadEnd end = ReceiveFrameBytes(socket, limits, deadline, received, reply);
  if (end == ReadEnd::kAborted) {
    return ReplyOutcome::kAborted;
  }
  std::string buffer = received.Release();
  if (buffer.empty()) {
    return ReplyOutcome::kFailed;
  }
  if (std::string_view(buffer).substr(0, kReplyHeader.size()) != kReplyHeader) {
    reply = "数据头错误";
    return ReplyOutcome::kFailed;
  }
  // The cipher text is opened in the receive buffer, which then is the reply.
  std::string error;
  if (!OpenFrameBodyInPlace(buffer, kReplyHeader.size(), seed, error)) {
    reply = std::move(error);
    return ReplyOutcome::kFailed;
  }
  reply = std::move(buffer);
  return end == ReadEnd::kWell ? ReplyOutcome::kReceived : ReplyOutcome::kFailed;
}

FrameResult ExchangeFrame(StreamSocket& socket, std::string_view request, std::string_view user,
                          std::string_view seed, bool want_reply, const ExchangeLimits& limits,
                          const ExchangeDeadline& deadline) {
  if (request.empty()) {
    return {"<err><data>参数错误</data>", false};
  }
  std::string frame;
  std::string reason;
  if (!BuildRequestFrame(request, user, seed, GetFrameSeed(), frame, reason)) {
    return {"<err><data>加密失败（" + reason + "）</data>", false};
  }

  // A call that hands over only part of the frame is continued with the rest; every
  // call, whole, partial or failed, counts against the same budget.
  int failures = 0;
  int last_error = kWsaWouldBlock;
  std::size_t offset = 0;
  for (int call = 1; call <= kSendCalls && offset < frame.size(); ++call) {
    if (Cancelled(limits)) {
      return {std::string(kCancelledReply), false};
    }
    if (deadline.Passed()) {
      return {MakeTimeoutText(limits), false};
    }
    const SocketResult result = socket.Send(std::string_view(frame).substr(offset));
    if (result.bytes >= 0) {
      offset += static_cast<std::size_t>(result.bytes);
    } else {
      ++failures;
      last_error = result.error;
      if (IsLastingSendError(last_error)) {
        break;
      }
    }
    if (offset < frame.size() && call < kSendCalls) {
      socket.WaitWritable(deadline.Clip(limits.retry_pause_ms));
    }
  }
  if (Cancelled(limits)) {
    return {std::string(kCancelledReply), false};
  }
  if (offset < frame.size()) {
    return {"<err><data>发送消息失败（" + std::to_string(last_error) + "）</data>", false};
  }
  if (!want_reply) {
    return {{}, true};
  }

  // A failed reading is tried again on the same connection; that attempt usually finds
  // nothing. The result is then the last text an attempt did produce (the check that
  // failed), so the caller learns why, not an empty text.
  std::string reply;
  std::string last_check;
  for (;;) {
    const ReplyOutcome outcome = ReadReply(socket, seed, limits, deadline, reply);
    if (outcome != ReplyOutcome::kFailed) {
      break;
    }
    if (!reply.empty()) {
      last_check = std::move(reply);
      reply.clear();
    }
    if (++failures > kFailureLimit) {
      reply = std::move(last_check);
      break;
    }
    socket.WaitReadable(deadline.Clip(limits.retry_pause_ms));
  }
  return {std::move(reply), true};
}

}  // namespace krv
