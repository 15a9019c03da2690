#include "admin/server_binding.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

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

// What the OK button puts into the configuration: the form's values and, once the
// server has bound the user, what it says about itself and the key it handed out.
struct BindingChange {
  std::string address;
  int port = 0;
  std::string user;
  std::string password;
  bool is_new = true;
  // Whether a missing record is added: always for a new binding; for a changed one only
  // when it existed as the change began (another process removed it meanwhile).
  bool add_when_missing = true;
  bool notify_ip_auth = true;
  bool notify_admin_login = true;
  std::vector<std::pair<std::string, std::string>> identity;
};

TextList::iterator FindBinding(TextList& records, const std::string& address) {
  return std::find_if(records.begin(), records.end(), [&address](const std::string& record) {
    return NormalizedRecordIp(record) == address;
  });
}

// Puts the binding into the text: a new one is appended (the "|||%s" form), an existing
// one changed and the list rebuilt. A new binding whose address another process bound
// meanwhile, or a changed one that another process removed, is the binding the server
// now holds the key of: the first takes the record over, the second comes back.
void ApplyBinding(std::string& text, const BindingChange& change) {
  std::string list = GetConfigurationValue(text, kServerListKey);
  TextList records = SplitServerList(list);
  auto record = FindBinding(records, change.address);
  const bool append = record == records.end();
  if (append && !change.add_when_missing) return;
  if (append) {
    records.push_back(
        MakeNewServerRecord(change.address, change.port, change.user, change.password));
    record = std::prev(records.end());
  } else {
    SetRecordField(*record, "user", change.user);
    SetRecordField(*record, "pass", change.password);
    SetRecordField(*record, "port", std::to_string(change.port));
  }
  if (!change.is_new) {
    SetRecordField(*record, "ipauthmsg", change.notify_ip_auth ? "1" : "0");
    SetRecordField(*record, "adminauthmsg", change.notify_admin_login ? "1" : "0");
  }
  for (const auto& [field, value] : change.identity) SetRecordField(*record, field, value);
  if (append) {
    list += kRecordSeparator;
    list += *record;
  } else {
    list = JoinRebuiltList(records);
  }
  SetConfigurationValue(text, kServerListKey, list);
}

// Stages the binding in memory, where the server commands look its record up; false for
// a new binding whose address is bound already.
bool StageBinding(BindingChange& change) {
  bool staged = false;
  bool present = false;
  ChangeConfigurationText([&](std::string& text) {
    TextList records = SplitServerList(GetConfigurationValue(text, kServerListKey));
    present = FindBinding(records, change.address) != records.end();
    if (change.is_new && present) return;
    change.add_when_missing = change.is_new;
    ApplyBinding(text, change);
    staged = true;
  });
  change.add_when_missing = change.is_new || present;
  if (staged && (change.is_new || present)) {
    LogAdminOperation((change.is_new ? "添加新绑定：" : "修改绑定：") + change.address);
  }
  return staged;
}

// What the server says about itself, to be stored in the record. Its fields are checked
// like the user's own: a value holding the record separator (or a NUL byte) would split
// or cut the record, so the reply is refused with the reason.
bool ReadServerIdentity(std::string_view reply, BindingChange& change, std::string& error) {
  for (const char* field : {"softtype", "softver", "connkey"}) {
    std::string value = RecordField(reply, field);
    if (!IsStorableRecordValue(RemoveAllText(RemoveAllText(value, "<"), ">"))) {
      error = std::string("服务器返回的") + field + "含有特殊字符。";
      return false;
    }
    change.identity.emplace_back(field, std::move(value));
  }
  return true;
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
  BindingChange change;
  change.address = form.address;
  change.port = port;
  change.user = form.user;
  ToLowerText(change.user);
  change.password = form.password;
  change.is_new = edit_target.empty();
  change.notify_ip_auth = form.notify_ip_auth;
  change.notify_admin_login = form.notify_admin_login;
  const std::string& address = change.address;

  std::string before = GetConfigurationText();
  if (!StageBinding(change)) {
    return refuse(PromptIcon::Information, "存在重名的服务器端IP地址【" + address + "】，请检查。");
  }

  if (!ConfirmRecentBinding(address, change.user, prompter, services)) {
    DiscardUnsavedChanges(std::move(before));
    return BindOutcome::kStayedOpen;
  }

  const std::string reply = CServerCmd(services.limits).Bind(address);
  std::string error;
  const bool bound = ReplyContainsOk(reply) && ReadServerIdentity(reply, change, error);
  if (!bound) {
    if (error.empty()) error = GetReplyErrorText(reply);
    if (error.empty()) error = "未知错误。";
    if (!prompter.AskYesNo(kAdminCaption, "发生错误：" + error + "\n\n是否要继续保存？")) {
      DiscardUnsavedChanges(std::move(before));
      return BindOutcome::kStayedOpen;
    }
  }

  // Applied afresh to the file as it is now: another process may have changed other
  // bindings while the server was asked.
  const bool saved = ModifyConfiguration([&change](std::string& text) {
                       ApplyBinding(text, change);
                       return true;
                     }) == ConfigurationChange::kSaved;
  if (bound) CIniReader(GetSettingsIniPath()).SetUpTime(address, GetDateTimeText());
  if (!saved) {
    // The server has already handed out a new key: the binding stays in memory, so this
    // process keeps talking to the server until it ends.
    prompter.ShowMessage(kAdminCaption, PromptIcon::Error, kBindingUnsavedText);
    return BindOutcome::kUnsaved;
  }
  prompter.ShowMessage(kAdminCaption, PromptIcon::Information, "绑定成功！");
  return BindOutcome::kSaved;
}

}  // namespace krv
