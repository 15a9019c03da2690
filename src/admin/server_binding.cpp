#include "admin/server_binding.h"

#include <charconv>

#include "admin/reply_text.h"
#include "channel/decimal_text.h"
#include "channel/server_commands.h"
#include "foundation/addresses.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "monitor/own_address.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

std::string RecordField(std::string_view record, std::string_view field) {
  const std::string name(field);
  return GetTagValue(record, "<" + name + ">", "</" + name + ">");
}

void SetRecordField(std::string& record, std::string_view field, std::string_view value) {
  const std::string name(field);
  SetTagValue(record, value, "<" + name + ">", "</" + name + ">", true);
}

// The record's key as the duplicate check sees it: blanks around it and case ignored.
std::string NormalizedRecordIp(std::string_view record) {
  std::string ip = TrimBlanks(RecordField(record, "ip"));
  ToLowerText(ip);
  return ip;
}

enum class FormInteger { kValue, kNotAnInteger, kOutOfRange };

// An integer field as the window reads it: blanks or tabs around it, an optional sign,
// digits, and nothing else. Digits too many for an int are still an integer, only one
// outside the accepted range.
FormInteger ReadFormInteger(std::string_view text, int& value) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return FormInteger::kNotAnInteger;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (text.starts_with('+')) text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (stop != end) return FormInteger::kNotAnInteger;
  if (error == std::errc::result_out_of_range) return FormInteger::kOutOfRange;
  return error == std::errc() ? FormInteger::kValue : FormInteger::kNotAnInteger;
}

// Besides blanks and angles (which would break the record's markup), the record
// separator: a user name or password holding it would split the record in two when
// the list is next read.
bool HoldsSpecialCharacter(std::string_view text) {
  return text.find_first_of(" <>") != std::string_view::npos ||
         text.find(kRecordSeparator) != std::string_view::npos;
}

// Appends the new record; false when a record with this address exists.
bool AppendNewRecord(const std::string& address, int port, const std::string& user,
                     const std::string& password) {
  std::string list = GetServerList();
  for (const std::string& record : SplitServerList(list)) {
    if (NormalizedRecordIp(record) == address) return false;
  }
  list += kRecordSeparator;
  list += MakeNewServerRecord(address, port, user, password);
  SetServerList(list);
  LogAdminOperation("添加新绑定：" + address);
  return true;
}

void ChangeExistingRecord(const BindingForm& form, int port, const std::string& user) {
  TextList records = SplitServerList(GetServerList());
  for (std::string& record : records) {
    if (NormalizedRecordIp(record) != form.address) continue;
    SetRecordField(record, "user", user);
    SetRecordField(record, "pass", form.password);
    SetRecordField(record, "port", std::to_string(port));
    SetRecordField(record, "ipauthmsg", form.notify_ip_auth ? "1" : "0");
    SetRecordField(record, "adminauthmsg", form.notify_admin_login ? "1" : "0");
    LogAdminOperation("修改绑定：" + form.address);
    break;
  }
  SetServerList(JoinRebuiltList(records));
}

// Copies what the server says about itself, and the key it handed out, into the record.
void StoreServerIdentity(const std::string& address, std::string_view reply) {
  TextList records = SplitServerList(GetServerList());
  for (std::string& record : records) {
    if (RecordField(record, "ip") != address) continue;
    for (const std::string_view field : {"softtype", "softver", "connkey"}) {
      SetRecordField(record, field, RecordField(reply, field));
    }
    SetServerList(JoinRebuiltList(records));
    return;
  }
}

// Throws away every unsaved change by reading the file again. When the file can't be
// read, the text from before this save is put back instead.
void DiscardUnsavedChanges(std::string before) {
  if (!LoadConfiguration()) SetConfigurationText(std::move(before));
}

// The user was bound from another address within the day: someone may be using it.
bool ConfirmRecentBinding(const std::string& address, const std::string& user, Prompter& prompter,
                          const AdminServices& services) {
  const std::string reply = CServerCmd(services.limits).QueryLastBind(address);
  if (!ReplyContainsOk(reply)) return true;
  const std::string last_ip = GetTagValue(reply, "<lastip>", "</lastip>");
  const std::string last_time = GetTagValue(reply, "<lasttime>", "</lasttime>");
  if (last_ip == GetOwnPublicAddress() || last_ip.size() <= 4 || DaysSince(last_time) >= 1) {
    return true;
  }
  const std::string location = LocateAddress(services, last_ip);
  const std::string place = location.size() > 1 ? "[" + location + "] " : std::string();
  return prompter.AskYesNo(kAdminCaption, "当前用户名(" + user + ")在24小时内被IP：" + last_ip +
                                              place +
                                              "绑定使用，有可能正在使用中。\n\n"
                                              "您确定要继续使用该用户名绑定吗？");
}

}  // namespace

BindingForm FillBindingForm(std::string_view edit_target) {
  BindingForm form;
  if (edit_target.empty()) {
    form.port = std::to_string(kDefaultServerPort);
    form.notify_ip_auth = true;
    form.notify_admin_login = true;
    return form;
  }
  form.port = "0";
  for (const std::string& record : SplitServerList(GetServerList())) {
    if (RecordField(record, "ip") != edit_target) continue;
    form.address_editable = false;
    form.address = std::string(edit_target);
    form.port = std::to_string(ReadDecimalLikeAtoi(RecordField(record, "port")));
    form.user = RecordField(record, "user");
    form.password = RecordField(record, "pass");
    const std::string note =
        TrimBlanks(CIniReader(GetSettingsIniPath()).GetServerNote(edit_target));
    if (!note.empty()) form.alias_text = "别名：" + note;
    form.notify_ip_auth = RecordField(record, "ipauthmsg") != "0";
    form.notify_admin_login = RecordField(record, "adminauthmsg") != "0";
    break;
  }
  return form;
}

BindOutcome BindServer(BindingForm& form, std::string_view edit_target, Prompter& prompter,
                       const AdminServices& services) {
  const auto refuse = [&prompter](PromptIcon icon, const std::string& text) {
    prompter.ShowMessage(kAdminCaption, icon, text);
    return BindOutcome::kStayedOpen;
  };
  int port = 0;
  const FormInteger read = ReadFormInteger(form.port, port);
  if (read == FormInteger::kNotAnInteger) {
    return refuse(PromptIcon::Error, "Please enter an integer.");
  }
  if (read == FormInteger::kOutOfRange || port < 0 || port > kHighestServerPort) {
    return refuse(PromptIcon::Error, "Please enter an integer between 0 and " +
                                         std::to_string(kHighestServerPort) + ".");
  }
  form.address = RemoveAllText(form.address, " ");
  form.user = RemoveAllText(form.user, " ");
  form.password = RemoveAllText(form.password, " ");
  if (!IsValidIPv4(form.address)) {
    return refuse(PromptIcon::Error, "IP地址：" + form.address + " 格式不正确。");
  }
  if (form.user.empty() || form.password.empty()) {
    return refuse(PromptIcon::Error, "连接用户名和连接密码不能为空。");
  }
  if (HoldsSpecialCharacter(form.user)) {
    return refuse(PromptIcon::Error, "客户端名不要含有空格或 < > 等特殊字符。");
  }
  if (HoldsSpecialCharacter(form.password)) {
    return refuse(PromptIcon::Error, "连接密码不要含有空格或 < > 等特殊字符。");
  }
  std::string user = form.user;
  ToLowerText(user);
  const std::string& address = form.address;

  std::string before = GetConfigurationText();
  if (edit_target.empty()) {
    if (!AppendNewRecord(address, port, user, form.password)) {
      return refuse(PromptIcon::Information,
                    "存在重名的服务器端IP地址【" + address + "】，请检查。");
    }
  } else {
    ChangeExistingRecord(form, port, user);
  }

  if (!ConfirmRecentBinding(address, user, prompter, services)) {
    DiscardUnsavedChanges(std::move(before));
    return BindOutcome::kStayedOpen;
  }

  const std::string reply = CServerCmd(services.limits).Bind(address);
  const bool bound = ReplyContainsOk(reply);
  if (bound) {
    StoreServerIdentity(address, reply);
  } else {
    std::string error = GetReplyErrorText(reply);
    if (error.empty()) error = "未知错误。";
    if (!prompter.AskYesNo(kAdminCaption, "发生错误：" + error + "\n\n是否要继续保存？")) {
      DiscardUnsavedChanges(std::move(before));
      return BindOutcome::kStayedOpen;
    }
  }

  const bool saved = SaveConfiguration();
  if (bound) CIniReader(GetSettingsIniPath()).SetUpTime(address, GetDateTimeText());
  if (!saved) {
    // The server has already handed out a new key: keeping the binding in memory keeps
    // the client talking to it, and the next save writes it.
    prompter.ShowMessage(kAdminCaption, PromptIcon::Error, kBindingUnsavedText);
    return BindOutcome::kUnsaved;
  }
  prompter.ShowMessage(kAdminCaption, PromptIcon::Information, "绑定成功！");
  return BindOutcome::kSaved;
}

}  // namespace krv
