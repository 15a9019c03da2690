/*
 * Builds the notification lines the peer queues and logs. MakeEventLine stamps the current date
 * and time and joins the cleaned fields with single blanks. MakeOperatorNotice passes an already
 * whole line through unchanged and wraps any other text as a service event.
 */
#include "krvsafe-peer/notice_lines.h"

#include "foundation/datetime.h"
#include "foundation/text.h"

namespace krv::peer {
namespace {

// Cleans first, then turns every ASCII blank into a full-width blank, so one field can never split
// into several.
std::string KeepFieldTogether(std::string_view text) {
  return ReplaceAllText(CleanNoticeLine(text), " ", "　");
}

}  // namespace

std::string MakeEventLine(std::string_view source, std::string_view operator_name,
                          std::string_view content) {
  return GetDateTimeText() + " " + KeepFieldTogether(source) + " " +
         KeepFieldTogether(operator_name) + " [" + KeepFieldTogether(content) + "]";
}

std::string CleanNoticeLine(std::string_view line) {
  std::string clean;
  clean.reserve(line.size());
  for (const char c : line) {
    if (c != '<' && c != '>' && c != '|' && c != '\r' && c != '\n' && c != '\0') {
      clean.push_back(c);
    }
  }
  return clean;
}

std::string MakeOperatorNotice(std::string_view text) {
  const std::string clean = CleanNoticeLine(text);
  TextList fields;
  SplitText(clean, " ", fields, true, 1);
  if (fields.size() >= 5 && IsValidDayText(fields[0])) {
    return clean;
  }
  return MakeEventLine("svc", "server", TrimBlanks(clean));
}

}  // namespace krv::peer
