// The operations of the server management window on one server: delete one authorised
// address, clear them all, switch the back-end protection, and bind the server's CDN
// domains in the hosts file. Each asks what must be asked, sends its command, shows the
// outcome through the prompter and writes the operation log. The return value tells the
// caller whether a fresh fetch must follow.
#pragma once

#include <string>
#include <string_view>

#include "admin/admin_services.h"
#include "monitor/prompter.h"

namespace krv {

// After "设置失败：" or "取消失败：" when the hosts file was changed but the record's cdn
// flag could not be saved.
inline constexpr std::string_view kCdnFlagUnsavedText =
    "配置文件保存失败，Hosts文件已修改，智能解析状态未保存。";

class ManagementActions {
 public:
  ManagementActions(std::string address, Prompter& prompter, AdminServices services);

  // The "IP地址" cell of the chosen row (a bare address works too). An empty cell means
  // no row is chosen: nothing happens, as the server would read an empty address as its
  // own. True when the command was sent, successful or not: fetch afresh.
  bool DeleteIp(std::string_view cell);
  // True when the command was sent: fetch afresh.
  bool ClearIps();
  // Switching off asks first. True when the command was sent: the server list has
  // changed (IsServerListChanged is set) and a fetch follows unless one is scheduled.
  bool SwitchProtection(bool on);
  // The CDN check box went from was_bound to bind. True when the hosts file now holds
  // (or no longer holds) the server's domains and the record says so, in memory and in
  // the file. Otherwise the record keeps its flag (ReadCdnBinding tells the state the
  // check box goes back to). Nothing is fetched afterwards.
  bool SetCdnBinding(bool was_bound, bool bind);

  const std::string& address() const { return address_; }
  // The last operation reached the server and the server (and, for the CDN binding,
  // the hosts file) carried it out. A caller that must tell a refusal from a success
  // reads it, as the texts of both carry the information icon.
  bool last_succeeded() const { return last_succeeded_; }

 private:
  void Inform(const std::string& text);

  std::string address_;
  Prompter& prompter_;
  AdminServices services_;
  bool last_succeeded_ = false;
};

}  // namespace krv
