#include "monitor/scan_notices.h"

#include "system/host_text.h"

namespace krv {
namespace {

constexpr std::size_t kMinimumFields = 5;
constexpr std::size_t kLabelField = 5;

std::string ComposeText(std::string_view label, std::string_view operator_name,
                        std::string_view event) {
  const std::string head = "[" + std::string(label) + "]:";
  if (event.starts_with("访问:") || FindText(event, "通过WEB端") != std::string::npos) {
    return head + std::string(operator_name) + std::string(event);
  }
  if (FindText(event, "客户端(") != std::string::npos) {
    return head + std::string(event);
  }
  if (event.starts_with("服务端UI")) {
    return head + std::string(operator_name) + "通过" + std::string(event);
  }
  return head + std::string(operator_name) + std::string(event);
}

// The label in front may itself be an address (the server's, when the line has none),
// so only the address that "IP:" introduces is compared.
bool NamesOwnAddress(std::string_view text, std::string_view own_address) {
  if (own_address.empty()) {
    return false;
  }
  const std::size_t marker = FindText(text, "IP:");
  return marker != std::string::npos && NormalizeIPv4Text(text.substr(marker + 3)) == own_address;
}

}  // namespace

TextList SplitNoticeBlock(std::string_view block) {
  std::string text = ReplaceAllText(block, "\r\n", "|");
  text = ReplaceAllText(text, "\r", "|");
  text = ReplaceAllText(text, "\n", "|");
  text = ReplaceAllText(text, "||", "|");
  TextList lines;
  SplitText(text, "|", lines, true, 1);
  return lines;
}

std::optional<ComposedNotice> ComposeNotification(std::string_view line, std::string_view server,
                                                  std::string_view own_address) {
  TextList fields;
  SplitText(line, " ", fields, true, 1);
  if (fields.size() < kMinimumFields) {
    return std::nullopt;
  }
  const std::string& date = fields[0];
  const std::string& time = fields[1];
  const std::string& operator_name = fields[3];
  const std::string& content = fields[4];
  // Empty pieces are dropped, so a sixth field is never empty.
  const std::string label = fields.size() > kLabelField ? fields[kLabelField] : std::string(server);
  const std::string event = RemoveAllText(RemoveAllText(content, "["), "]");

  ComposedNotice notice;
  notice.date = date;
  notice.text = ComposeText(label, operator_name, event);
  if (NamesOwnAddress(notice.text, own_address)) {
    notice.text += "[本机]";
  }
  notice.log_line =
      date + " " + time + " " + std::string(server) + " " + operator_name + " " + content;
  return notice;
}

}  // namespace krv
