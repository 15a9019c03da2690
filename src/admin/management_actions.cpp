/*
 * Carries out the management window's operations on one server through CServerCmd, bounded by the
 * services' exchange limits. Each resets last_succeeded_ first, asks through the prompter where
 * needed, judges the reply and reports it. Each logs only on success. The CDN binding works in a
 * fixed order: it fetches the domains, edits the hosts file, then saves the record's flag. If that
 * save fails, it puts the in-memory flag back to the stored one.
 */
#include "admin/management_actions.h"

#include "admin/changed_flag.h"
#include "admin/management_model.h"
#include "admin/reply_text.h"
#include "channel/server_commands.h"
#include "foundation/markup.h"
#include "storage/configuration.h"
#include "storage/hosts_file.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"

namespace krv {

ManagementActions::ManagementActions(std::string address, Prompter& prompter,
                                     AdminServices services)
    : address_(std::move(address)), prompter_(prompter), services_(std::move(services)) {}

void ManagementActions::Inform(const std::string& text) {
  prompter_.ShowMessage(kAdminCaption, PromptIcon::Information, text);
}

bool ManagementActions::DeleteIp(std::string_view cell) {
  // Reset first, so a cancelled prompt or an empty cell leaves last_succeeded() false.
  last_succeeded_ = false;
  const std::string ip = ExtractRowAddress(cell);
  // An empty address returns before any prompt or command, and the caller does not fetch.
  if (ip.empty()) return false;
  if (!prompter_.AskYesNo(kAdminCaption, "确定要删除授权IP：" + ip + " 吗？")) return false;
  const std::string reply = CServerCmd(services_.limits).DeleteIp(address_, ip);
  // The delete and clear replies count as success with "<ok>" anywhere; the protection and CDN
  // replies need it at the start.
  last_succeeded_ = ReplyContainsOk(reply);
  if (last_succeeded_) {
    Inform("删除授权IP：" + ip + "成功，5秒钟后生效。");
    LogAdminOperation("删除" + address_ + "的授权IP:" + ip);
  } else {
    Inform("删除授权IP失败：" + GetReplyErrorText(reply));
  }
  // True even when the server refused, because the command went out and the list may differ.
  return true;
}

bool ManagementActions::ClearIps() {
  last_succeeded_ = false;
  if (!prompter_.AskYesNo(kAdminCaption,
                          "确定要清空服务器 " + address_ + " 上的所有授权的IP地址吗？")) {
    return false;
  }
  const std::string reply = CServerCmd(services_.limits).ClearIps(address_);
  last_succeeded_ = ReplyContainsOk(reply);
  if (last_succeeded_) {
    Inform("清除所有IP成功，5秒钟后生效。");
    LogAdminOperation("清理" + address_ + "的所有授权IP.");
  } else {
    Inform("清理所有IP失败：" + GetReplyErrorText(reply));
  }
  return true;
}

bool ManagementActions::SwitchProtection(bool on) {
  last_succeeded_ = false;
  // Only switching off is confirmed; switching on goes straight to the server.
  if (!on && !prompter_.AskYesNo(kAdminCaption, "确定要关闭服务器【" + address_ +
                                                    "】的网站后台防护功能吗？\n\n"
                                                    "关闭后该服务器上的网站后台将不受到保护。")) {
    return false;
  }
  const std::string reply =
      CServerCmd(services_.limits).SetProtection(address_, on ? "<off>0</off>" : "<off>1</off>");
  last_succeeded_ = ReplyStartsOk(reply);
  if (last_succeeded_) {
    const char* state = on ? "开启" : "关闭";
    Inform("服务器【" + address_ + "】的网站后台防护" + state + "成功，5 秒钟后生效。");
    LogAdminOperation(state + address_ + "的网站后台防护");
  } else {
    prompter_.ShowMessage(kAdminCaption, PromptIcon::Error, GetReplyErrorText(reply));
  }
  // Set whether or not the server accepted, once the command has been sent.
  SetServerListChanged(true);
  return true;
}

bool ManagementActions::SetCdnBinding(bool was_bound, bool bind) {
  last_succeeded_ = false;
  const std::string reply = CServerCmd(services_.limits).GetCdnDomains(address_);
  // Without the domain list there is nothing to bind. The raw reply is shown, and neither the
  // hosts file nor the record is touched.
  if (!ReplyStartsOk(reply)) {
    prompter_.ShowMessage(kAdminCaption, PromptIcon::Error, "错误：" + reply);
    return false;
  }
  const std::string domains = GetTagValue(reply, "<domainscdn>", "</domainscdn>");
  std::string error;
  {
    // Host names that are not plain DNS names never reach the file.
    CKrvFile hosts = services_.hosts_path.empty() ? CKrvFile() : CKrvFile(services_.hosts_path);
    error = bind ? hosts.BindHosts(address_, domains) : hosts.UnbindHosts(domains);
  }
  if (!error.empty()) {
    Inform((bind ? "设置失败：" : "取消失败：") + error);
    return false;
  }
  // Logged only when the state really changes, so re-applying the same binding writes no system
  // log line.
  if (was_bound != bind) {
    WriteSystemLog((bind ? "设置Hosts文件绑定（" : "取消Hosts文件绑定（") + domains + "）");
  }
  // Read before the change, so a failed save can put this exact value back.
  const std::string stored_flag = GetTagValue(FindServerRecord(address_), "<cdn>", "</cdn>");
  const ConfigurationChange saved = ModifyConfiguration([this, bind](std::string& text) {
    return SetServerFieldIn(text, address_, "cdn", bind ? "1" : "0");
  });
  if (saved == ConfigurationChange::kUnsaved) {
    // The file keeps the old flag, so the record in memory (and the check box that shows
    // it) goes back to it: the window then shows what the next start will show.
    SetServerField(address_, "cdn", stored_flag);
    Inform((bind ? "设置失败：" : "取消失败：") + std::string(kCdnFlagUnsavedText));
    return false;
  }
  Inform(bind ? "设置成功！" : "取消成功！");
  // Set only after both the hosts file and the saved record agree with bind.
  last_succeeded_ = true;
  return true;
}

}  // namespace krv
