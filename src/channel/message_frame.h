// One framed request and its reply on a connected socket: the request is framed and
// sent with bounded retries, the reply read, checked and opened with bounded retries.
// Every failure ends as a text; nothing is thrown.
#pragma once

#include <string>
#include <string_view>

#include "channel/exchange_limits.h"
#include "channel/socket_layer.h"

namespace krv {

struct FrameResult {
  std::string text;   // the reply text, or the text that stands for the failure
  bool sent = false;  // the whole request frame went out
};

// The seed picks the key and, compared with GetFrameSeed(), the header. With want_reply
// false the text is empty once the frame is sent.
FrameResult ExchangeFrame(StreamSocket& socket, std::string_view request, std::string_view user,
                          std::string_view seed, bool want_reply, const ExchangeLimits& limits,
                          const ExchangeDeadline& deadline);

enum class ReplyOutcome {
  kReceived,  // read to its end and opened; reply holds the text
  kFailed,    // reply holds the check's text or nothing; another attempt may follow
  kAborted,   // a bound of the whole exchange was hit; reply holds its text
};

// Reads one reply: until the end marker, an orderly close or the idle bound.
ReplyOutcome ReadReply(StreamSocket& socket, std::string_view seed, const ExchangeLimits& limits,
                       const ExchangeDeadline& deadline, std::string& reply);

}  // namespace krv
