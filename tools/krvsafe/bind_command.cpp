// krvsafe bind: the binding window's form and its OK button.
#include <istream>
#include <optional>
#include <ostream>

#include "admin/reply_text.h"
#include "admin/server_binding.h"
#include "channel/server_commands.h"
#include "foundation/codec.h"
#include "foundation/markup.h"
#include "krvsafe/command_context.h"
#include "krvsafe/text_table.h"
#include "monitor/own_address.h"
#include "monitor/own_address_probe.h"
#include "monitor/scan_concurrency.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"

namespace krv::cli {
namespace {

// "on" or "off" of a check box option: nothing when it is not given, false after
// reporting anything else.
bool ReadSwitch(const CommandContext& context, std::string_view name, std::optional<bool>& state,
                int& code) {
  const std::optional<std::string> value = context.args.Value(name);
  if (!value || *value == "on" || *value == "off") {
    if (value) state = *value == "on";
    return true;
  }
  code = ReportUsageError(context, std::string(name) + " takes on or off");
  return false;
}

// From standard input with --password-stdin, else typed at the terminal; user (GBK)
// names whose password is asked for. Returns an exit code other than kExitOk when there
// is no way to get it.
int ReadPassword(const CommandContext& context, std::string_view user, std::string& password) {
  if (context.args.Has("--password-stdin")) {
    if (!std::getline(context.in, password)) {
      return ReportUsageError(context, "--password-stdin: no password on standard input");
    }
    if (password.ends_with('\r')) password.pop_back();
  } else {
    if (!context.host.ask) {
      return ReportUsageError(context, "no terminal to type the password on: use --password-stdin");
    }
    if (!context.host.ask("password of " + MakeTerminalSafe(GbkToUtf8(user), false) + ": ", true,
                          password)) {
      return ReportUsageError(context, "no password typed");
    }
  }
  password = Utf8ToGbk(password);
  return kExitOk;
}

// The window knows its own public address from its scan long before anyone binds. A
// fresh process asks the bound servers as the scan does, all at once with the scan's
// bound, so that a rebinding from this very address is not taken for somebody else's.
void LearnOwnAddress(const std::string& first, const ExchangeLimits& limits) {
  if (!GetOwnPublicAddress().empty()) return;
  std::vector<std::string> addresses;
  if (!first.empty()) addresses.push_back(first);
  for (const std::string& record : SplitServerList(GetServerList())) {
    const std::string address = GetTagValue(record, "<ip>", "</ip>");
    // Without a key from an earlier binding the server can't read the request.
    if (address != first && !GetTagValue(record, "<connkey>", "</connkey>").empty()) {
      addresses.push_back(address);
    }
  }
  ProbeOwnPublicAddress(addresses, limits, ReadScanConcurrency(CIniReader(GetSettingsIniPath())));
}

// The question after a failed bind ("发生错误：…是否要继续保存？") saves a binding that the
// server refused or never saw: --yes, meant for the routine confirmations, must not
// answer it. Only its own flag does, or a person at the terminal.
class SaveOnErrorPrompter : public Prompter {
 public:
  SaveOnErrorPrompter(TerminalPrompter& terminal, bool save_on_error)
      : terminal_(terminal), save_on_error_(save_on_error) {}

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override {
    terminal_.ShowMessage(caption, icon, text);
  }
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    if (!text.starts_with(kBindErrorQuestion)) return terminal_.AskYesNo(caption, text);
    return terminal_.AskWithOwnFlag(text, "--save-on-error", save_on_error_);
  }

 private:
  static constexpr std::string_view kBindErrorQuestion = "发生错误：";
  TerminalPrompter& terminal_;
  bool save_on_error_;
};

}  // namespace

int CheckBindCommand(const CommandContext& context) {
  const Arguments& args = context.args;
  const bool update = args.Has("--update");
  if (!update) {
    for (const std::string_view option : {"--keep-password", "--ip-notify", "--login-notify"}) {
      if (args.Has(option)) {
        return ReportUsageError(context, std::string(option) + " only goes with --update");
      }
    }
    if (!args.Value("--user")) {
      return ReportUsageError(context, "a new binding needs --user");
    }
  }
  if (args.Has("--keep-password") && args.Has("--password-stdin")) {
    return ReportUsageError(context, "--keep-password and --password-stdin exclude each other");
  }
  // Checked here as well as by the binding's rules, so that a mistyped port is told
  // before the password is asked for.
  int port = 0;
  if (const auto text = args.Value("--port");
      text && (!ReadWholeNumber(*text, port) || port > kHighestServerPort)) {
    return ReportUsageError(
        context, "--port takes a number from 0 to " + std::to_string(kHighestServerPort));
  }
  int code = kExitOk;
  std::optional<bool> ignored;
  if (!ReadSwitch(context, "--ip-notify", ignored, code) ||
      !ReadSwitch(context, "--login-notify", ignored, code)) {
    return code;
  }
  return kExitOk;
}

int RunBindCommand(CommandContext& context) {
  const Arguments& args = context.args;
  const std::string address = PositionalAt(context, 0);
  const bool update = args.Has("--update");
  int code = kExitOk;
  std::optional<bool> notify_ip;
  std::optional<bool> notify_login;
  ReadSwitch(context, "--ip-notify", notify_ip, code);
  ReadSwitch(context, "--login-notify", notify_login, code);

  // The edit target of the window: empty for a new binding.
  std::string edit_target;
  if (update) {
    edit_target = RequireBoundServer(context, address);
    if (edit_target.empty()) return kExitRefused;
  }
  BindingForm form = FillBindingForm(edit_target);
  // The form holds GBK like the window's edit; the command line speaks UTF-8.
  if (!update) form.address = Utf8ToGbk(address);
  if (const auto port = args.Value("--port")) form.port = *port;
  if (const auto user = args.Value("--user")) form.user = Utf8ToGbk(*user);
  form.notify_ip_auth = notify_ip.value_or(form.notify_ip_auth);
  form.notify_admin_login = notify_login.value_or(form.notify_admin_login);
  if (!args.Has("--keep-password")) {
    std::string password;
    code = ReadPassword(context, form.user + "@" + form.address, password);
    if (code != kExitOk) return code;
    form.password = std::move(password);
  }

  LearnOwnAddress(edit_target, context.services.limits);
  SaveOnErrorPrompter prompter(context.prompter, args.Has("--save-on-error"));
  switch (BindServer(form, edit_target, prompter, context.services)) {
    case BindOutcome::kSaved:
      return kExitOk;
    case BindOutcome::kUnsaved:
    case BindOutcome::kStayedOpen:
      break;
  }
  return kExitRefused;
}

}  // namespace krv::cli
