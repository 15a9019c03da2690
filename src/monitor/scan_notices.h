// The notification block of a status reply: lines separated by "|" (or line breaks),
// each "date time source operator content [label]" with fields separated by single
// blanks. Every line becomes a pop-up text and a message-log line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text.h"

namespace krv {

// The pop-up shows at most this many notifications per cycle; later ones are only logged.
inline constexpr std::size_t kMaxPopupNotices = 4;

// The lines of the block: "\r\n", "\r", "\n" and "||" all count as "|"; empty lines
// are dropped.
TextList SplitNoticeBlock(std::string_view block);

struct ComposedNotice {
  std::string date;      // the line's first field: the day of its message log
  std::string text;      // what the pop-up shows
  std::string log_line;  // "date time server operator content", content as received
};

// Composes one line received from server. own_address is the client's public address
// as the servers report it (empty while unknown): a notification whose "IP:" names it
// is marked "[本机]". Nothing for a line of fewer than five fields.
std::optional<ComposedNotice> ComposeNotification(std::string_view line, std::string_view server,
                                                  std::string_view own_address);

}  // namespace krv
