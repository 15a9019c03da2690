// How the administration dialogs read a server's reply: success is marked by "<ok>"
// (some operations want it at the start, others anywhere), and a failure explains
// itself in its data element.
#pragma once

#include <string>
#include <string_view>

namespace krv {

inline constexpr std::string_view kAdminCaption = "Korvan";

inline bool ReplyStartsOk(std::string_view reply) {
  return reply.starts_with("<ok>");
}
bool ReplyContainsOk(std::string_view reply);

// The data element of the reply, or the whole reply when that is empty.
std::string GetReplyErrorText(std::string_view reply);

// The operation-log line of a change made through a dialog: source "-", the login name
// of the operator.
void LogAdminOperation(const std::string& content);

}  // namespace krv
