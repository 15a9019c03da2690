/*
 * Implements the two steps of the add-IP window: filling the address field, and submitting an
 * address to the server. Both send a command through a CServerCmd built from the caller's limits.
 * Submitting checks the address, asks for confirmation, sends it, and writes the admin log only
 * when the server accepts it; every message goes through the prompter.
 */
#include "admin/add_ip.h"

#include "admin/reply_text.h"
#include "channel/server_commands.h"
#include "foundation/addresses.h"
#include "foundation/markup.h"

namespace krv {

std::string PrefillAddIpAddress(std::string_view server, std::string_view prefill,
                                const ExchangeLimits& limits, std::string_view field) {
  if (!prefill.empty()) return std::string(prefill);
  const std::string reply = CServerCmd(limits).GetClientIp(server);
  // Only a reply that ReplyStartsOk accepts is read; a refused reply, or one with an empty <ip>
  // value, leaves the field as it was.
  std::string address = ReplyStartsOk(reply) ? GetTagValue(reply, "<ip>", "</ip>") : std::string();
  return address.empty() ? std::string(field) : address;
}

AddIpOutcome AddAuthorisedIp(std::string_view server, std::string_view address, IpValidity validity,
                             Prompter& prompter, const ExchangeLimits& limits) {
  const std::string ip(address);
  if (!IsValidIPv4(ip)) {
    prompter.ShowMessage(kAdminCaption, PromptIcon::Warning, "IP地址格式错误，请重新填写。");
    return AddIpOutcome::kStayedOpen;
  }
  if (!prompter.AskYesNo(kAdminCaption, "确定添加 " + ip + " 到认证服务器吗？")) {
    return AddIpOutcome::kStayedOpen;
  }
  // The server takes the validity as a flag: "1" for no time limit, "0" for twelve hours.
  const char* forever = validity == IpValidity::kForever ? "1" : "0";
  const std::string reply = CServerCmd(limits).AddIp(server, ip, forever);
  // On refusal nothing is logged; the window stays open and shows the server's error text.
  if (!ReplyContainsOk(reply)) {
    prompter.ShowMessage(kAdminCaption, PromptIcon::Information,
                         "IP地址 " + ip + " 添加失败：" + GetReplyErrorText(reply));
    return AddIpOutcome::kStayedOpen;
  }
  LogAdminOperation("向服务器" + std::string(server) + "添加授权IP:" + ip);
  prompter.ShowMessage(kAdminCaption, PromptIcon::Information,
                       "IP地址 " + ip + " 添加成功，5秒钟后生效！");
  return AddIpOutcome::kAdded;
}

}  // namespace krv
