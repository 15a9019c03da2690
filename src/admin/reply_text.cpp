/*
 * Reads success and error text from server replies and writes operation-log lines. Each log line
 * carries the source "-" and the operator's login name.
 */
#include "admin/reply_text.h"

#include "foundation/markup.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "storage/local_logs.h"

namespace krv {

bool ReplyContainsOk(std::string_view reply) {
  return FindText(reply, "<ok>") != std::string::npos;
}

std::string GetReplyErrorText(std::string_view reply) {
  std::string text = GetTagValue(reply, "<data>", "</data>");
  // Falls back to the whole reply, so a reply without a data element is still shown in full.
  return text.empty() ? std::string(reply) : text;
}

void LogAdminOperation(const std::string& content) {
  WriteOperationLog("-", GetOperatorName(), content);
}

}  // namespace krv
