// What the server management window shows of one server, read from its command 5 reply:
// the protected sites, the authorised addresses with their remaining validity, the
// protection state, the notification settings and the server's note. Independent of any
// window toolkit; the window and the command-line client display it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/admin_services.h"

namespace krv {

struct AdminColumn {
  std::string_view name;
  int width;  // pixels; 0 hides the column
};

inline constexpr std::array<AdminColumn, 4> kSiteColumns{{
    {"ID", 50},
    {"网站名", 200},
    {"路径", 250},
    {"类型", 50},
}};
inline constexpr std::array<AdminColumn, 4> kIpColumns{{
    {"ID", 50},
    {"IP地址", 200},
    {"有效时间剩余", 300},
    {"其他", 0},
}};

struct SiteRow {
  std::string id;
  std::string name;
  std::string path;
  std::string type;
};

struct IpRow {
  std::string id;
  std::string ip;        // the bare address
  bool own = false;      // the address the server sees for this client
  std::string address;   // "1.2.3.4（place）[本机]"
  std::string validity;  // "永久" or "剩余：N分钟"
  std::string other;
};

struct ManagementView {
  std::string server_label;      // "服务器IP：" value
  std::string protection_label;  // beside "1、正在保护的站点："
  std::vector<SiteRow> sites;
  std::vector<IpRow> ips;
  bool notify_add_ip = false;       // "添加授权IP"
  bool notify_login = false;        // "成功登陆后台"
  bool notify_change_pass = false;  // "修改WEB认证密码"
  std::string mobiles;              // "接收手机："
  std::string site_count_label;
  std::string ip_count_label;
};

// Addresses whose expiry lies further ahead than this many minutes are permanent.
inline constexpr std::int64_t kPermanentMinutes = 10000;

// "永久", or "剩余：N分钟" (also for zero or a negative number).
std::string MakeValidityText(std::int64_t remaining_minutes);
// From the off value: "-1" off without limit, 0 (also for a value that is not a
// number) on, N off for N more minutes.
std::string MakeProtectionLabel(std::string_view off);
// The "IP地址" cell: the address, "（place）" when the place is known, "[本机]" for the
// client's own address.
std::string MakeIpAddressCell(std::string_view ip, std::string_view location, bool own);
// The bare address of an "IP地址" cell: trimmed, cut before "（" and before "[".
std::string ExtractRowAddress(std::string_view cell);
// What the add-IP window starts with when "延长该IP" is chosen: the bare address of the
// chosen row, or empty (a plain add) when no row is chosen (row < 0 or past the end).
std::string MakeExtendPrefill(const ManagementView& view, int row);

class ManagementModel {
 public:
  // Before the first fetch the server label shows the address and the lists are empty.
  explicit ManagementModel(std::string address);

  // Shows a fetched reply: both lists are emptied; a reply that begins with "<ok>" fills
  // everything and stores the server's note as its alias in the settings ini file. The
  // count labels always follow the lists. One location lookup per authorised address;
  // client_address (command 12) marks the administrator's own row.
  void ShowReply(std::string_view reply, std::string_view client_address,
                 const AdminServices& services);
  // A place name that arrived after the list was shown (a window looks them up off its
  // own thread, services.locate empty in ShowReply): the row's "IP地址" cell takes it.
  // False for a row the list doesn't hold.
  bool ShowIpLocation(std::size_t row, std::string_view location);

  const std::string& address() const { return address_; }
  const ManagementView& view() const { return view_; }

 private:
  void ReadSites(std::string_view value);
  void ReadIps(std::string_view value, std::string_view client_address,
               const AdminServices& services);
  void SetCountLabels();

  std::string address_;
  ManagementView view_;
};

}  // namespace krv
