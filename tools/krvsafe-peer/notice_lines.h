// Lines that the peer queues as notifications and writes to its day logs, in the form
// the client's scan reads: date, time, source, operator, content, optional label, each
// separated by one blank; the content is wrapped in "[" "]".
#pragma once

#include <string>
#include <string_view>

namespace krv::peer {

// A line for an event of now. Blanks inside the operator or the content become
// full-width blanks so that the fields stay apart.
std::string MakeEventLine(std::string_view source, std::string_view operator_name,
                          std::string_view content);

// The line without the characters that would break the reply's markup or split it into
// several notifications: '<', '>', '|', CR, LF and NUL.
std::string CleanNoticeLine(std::string_view line);

// An operator's notification: a text that already is a whole line (a day, a time and at
// least three more fields) is queued as it stands, any other text becomes the content
// of an event line from the service ("svc") with the operator "server".
std::string MakeOperatorNotice(std::string_view text);

}  // namespace krv::peer
