/*
 * Turns a command 5 reply into the view the management window shows. Free helpers build the texts:
 * validity, protection label, address cell and the bare address taken back from a cell.
 * ManagementModel::ShowReply clears both lists, then on an "<ok>" reply reads the tags into the
 * view. It fills the sites and authorised addresses through ReadSites and ReadIps, then refreshes
 * the count labels. ShowIpLocation later rewrites one address cell when a place name arrives.
 */
#include "admin/management_model.h"

#include "admin/reply_text.h"
#include "channel/decimal_text.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

std::string ReplyValue(std::string_view reply, std::string_view tag) {
  const std::string name(tag);
  return GetTagValue(reply, "<" + name + ">", "</" + name + ">");
}

}  // namespace

std::string MakeValidityText(std::int64_t remaining_minutes) {
  // Strictly greater: 10000 minutes left shows "剩余：10000分钟", while 10001 shows "永久".
  if (remaining_minutes > kPermanentMinutes) return "永久";
  return "剩余：" + std::to_string(remaining_minutes) + "分钟";
}

std::string MakeProtectionLabel(std::string_view off) {
  // Checked before parsing, since the parse alone would turn "-1" into a negative minute count.
  if (off == "-1") return "网站防护已关闭（长期）";
  const int minutes = ReadDecimalLikeAtoi(off);
  // Zero, including a value that doesn't parse, means protection is on, so no label is shown.
  if (minutes == 0) return {};
  return "网站后台防护已关闭（剩余" + std::to_string(minutes) + "分钟）";
}

std::string MakeIpAddressCell(std::string_view ip, std::string_view location, bool own) {
  std::string cell(ip);
  if (!location.empty()) cell += "（" + std::string(location) + "）";
  if (own) cell += "[本机]";
  return cell;
}

std::string ExtractRowAddress(std::string_view cell) {
  return TextBefore(TextBefore(TrimBlanks(cell), "（"), "[");
}

std::string MakeExtendPrefill(const ManagementView& view, int row) {
  // The bounds check comes before the cast, so a negative row never becomes a huge index.
  if (row < 0 || static_cast<std::size_t>(row) >= view.ips.size()) return {};
  return ExtractRowAddress(view.ips[static_cast<std::size_t>(row)].address);
}

ManagementModel::ManagementModel(std::string address) : address_(std::move(address)) {
  view_.server_label = address_;
  SetCountLabels();
}

void ManagementModel::ShowReply(std::string_view reply, std::string_view client_address,
                                const AdminServices& services) {
  // Emptied even for a failed reply. The labels and notification flags set by an earlier reply
  // stay as they were.
  view_.sites.clear();
  view_.ips.clear();
  if (ReplyStartsOk(reply)) {
    const std::string note = TrimBlanks(ReplyValue(reply, "servernote"));
    view_.server_label = note.empty() ? address_ : address_ + "（" + note + "）";
    // The note is written even when empty, so the stored alias follows the server.
    CIniReader(GetSettingsIniPath()).SetServerNote(address_, note);
    view_.protection_label = MakeProtectionLabel(ReplyValue(reply, "off"));
    ReadSites(ReplyValue(reply, "adminsiteftp"));
    ReadIps(ReplyValue(reply, "iplist"), client_address, services);
    view_.notify_add_ip = ReplyValue(reply, "msgaddip") != "0";
    view_.notify_login = ReplyValue(reply, "msglongin") != "0";
    view_.notify_change_pass = ReplyValue(reply, "msgchangepass") != "0";
    view_.mobiles = ReplyValue(reply, "mobiles");
    TrimToken("|", view_.mobiles);
  }
  SetCountLabels();
}

// Records "name|type|path" or "name|type", joined by "|||"; empty fields drop out.
void ManagementModel::ReadSites(std::string_view value) {
  TextList records;
  SplitText(value, "|||", records, true, 3);
  for (const std::string& record : records) {
    TextList fields;
    SplitText(record, "|", fields, true, 1);
    // Malformed records are skipped, and IDs count only kept rows, so they stay consecutive from
    // 1.
    if (fields.size() < 2) continue;
    SiteRow row;
    row.id = std::to_string(view_.sites.size() + 1);
    row.name = fields[0];
    row.type = fields[1];
    if (fields.size() >= 3) row.path = fields[2];
    view_.sites.push_back(std::move(row));
  }
}

// Entries "address:expiry" joined by "|"; the expiry is a minute stamp.
void ManagementModel::ReadIps(std::string_view value, std::string_view client_address,
                              const AdminServices& services) {
  TextList entries;
  SplitText(value, "|", entries, true, 3);
  // Read once, so every row is measured against the same minute.
  const std::int64_t now = GetMinuteStamp();
  for (const std::string& entry : entries) {
    TextList fields;
    SplitText(entry, ":", fields, true, 1);
    if (fields.size() < 2) continue;
    IpRow row;
    row.id = std::to_string(view_.ips.size() + 1);
    row.ip = fields[0];
    // An exact match; an empty client_address marks no row.
    row.own = row.ip == client_address;
    row.address = MakeIpAddressCell(row.ip, LocateAddress(services, row.ip), row.own);
    // The expiry minus now: an expiry 30 minutes ahead gives "剩余：30分钟", and a past one gives a
    // negative count.
    row.validity = MakeValidityText(ReadDecimalLikeAtoi(fields[1]) - now);
    row.other = "-";
    view_.ips.push_back(std::move(row));
  }
}

bool ManagementModel::ShowIpLocation(std::size_t row, std::string_view location) {
  // Guards against a lookup that finishes after a newer reply shrank the list.
  if (row >= view_.ips.size()) return false;
  IpRow& ip_row = view_.ips[row];
  ip_row.address = MakeIpAddressCell(ip_row.ip, location, ip_row.own);
  return true;
}

void ManagementModel::SetCountLabels() {
  view_.site_count_label = "1、正在保护的站点（" + std::to_string(view_.sites.size()) + " 个）";
  view_.ip_count_label = "2、授权IP清单（" + std::to_string(view_.ips.size()) + " 条）";
}

}  // namespace krv
