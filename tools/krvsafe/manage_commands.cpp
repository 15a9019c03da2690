// krvsafe ip, protect and cdn: the server management window and its add-IP window.
#include <ostream>

#include "admin/add_ip.h"
#include "admin/management_actions.h"
#include "admin/management_fetch.h"
#include "admin/management_model.h"
#include "foundation/codec.h"
#include "krvsafe/command_context.h"
#include "krvsafe/text_table.h"

namespace krv::cli {
namespace {

// "on" or "off" as the first word; false after reporting anything else.
bool ReadOnOff(const CommandContext& context, bool& on, int& code) {
  const std::string word = PositionalAt(context, 0);
  on = word == "on";
  if (on || word == "off") return true;
  code = ReportUsageError(context, "the first word is on or off, not \"" + word + "\"");
  return false;
}

// Options that only one operation takes are refused with the others.
bool RefuseForeignOptions(const CommandContext& context, std::string_view operation, int& code) {
  const struct {
    std::string_view option;
    std::string_view operation;
  } kOwners[] = {{"--forever", "add"}, {"--no-locate", "list"}};
  for (const auto& owner : kOwners) {
    if (context.args.Has(owner.option) && owner.operation != operation) {
      code = ReportUsageError(context, std::string(owner.option) + " only goes with ip " +
                                           std::string(owner.operation));
      return false;
    }
  }
  return true;
}

int ListIps(CommandContext& context, const std::string& server) {
  const FetchResult fetched = FetchServerData(server, context.services.limits);
  if (!fetched.connected) {
    return ReportFailure(context, fetched.status);
  }
  AdminServices services = context.services;
  if (context.args.Has("--no-locate")) {
    services.locate = {};
  }
  ManagementModel model(server);
  model.ShowReply(fetched.reply, fetched.client_address, services);
  const ManagementView& view = model.view();
  PrintLine(context.out, "服务器IP：" + view.server_label);
  if (!view.protection_label.empty()) {
    PrintLine(context.out, view.protection_label);
  }
  PrintLine(context.out, view.ip_count_label);
  std::vector<std::string> header;
  for (const AdminColumn& column : kIpColumns) {
    if (column.width > 0) header.emplace_back(column.name);
  }
  TextTable table(std::move(header));
  for (const IpRow& row : view.ips) {
    table.AddRow({row.id, row.address, row.validity});
  }
  table.Write(context.out);
  return kExitOk;
}

int AddIp(CommandContext& context, const std::string& server) {
  const ExchangeLimits& limits = context.services.limits;
  // Without an address the field is filled as the window fills it: with the address
  // the server sees for this client.
  const std::string ip = PrefillAddIpAddress(server, Utf8ToGbk(PositionalAt(context, 2)), limits);
  if (ip.empty()) {
    return ReportFailure(context,
                         "the server did not say which address it sees for this "
                         "client; give the IP");
  }
  const IpValidity validity =
      context.args.Has("--forever") ? IpValidity::kForever : IpValidity::kTwelveHours;
  return AddAuthorisedIp(server, ip, validity, context.prompter, limits) == AddIpOutcome::kAdded
             ? kExitOk
             : kExitRefused;
}

}  // namespace

int RunIpCommand(CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  // GBK, as the window's list holds it: it appears in the question and the messages.
  const std::string ip = Utf8ToGbk(PositionalAt(context, 2));
  int code = kExitOk;
  if (operation != "list" && operation != "add" && operation != "del" && operation != "clear") {
    return ReportUsageError(context, "unknown operation \"" + operation + "\"");
  }
  if (!RefuseForeignOptions(context, operation, code)) return code;
  if (operation == "del" && ip.empty()) {
    return ReportUsageError(context, "ip del needs the IP to delete");
  }
  if ((operation == "list" || operation == "clear") && !ip.empty()) {
    return ReportUsageError(context, "ip " + operation + " takes no IP");
  }
  const std::string server = RequireBoundServer(context, PositionalAt(context, 1));
  if (server.empty()) return kExitRefused;

  if (operation == "list") return ListIps(context, server);
  if (operation == "add") return AddIp(context, server);
  ManagementActions actions(server, context.prompter, context.services);
  if (operation == "del") {
    actions.DeleteIp(ip);
  } else {
    actions.ClearIps();
  }
  return actions.last_succeeded() ? kExitOk : kExitRefused;
}

int RunProtectCommand(CommandContext& context) {
  bool on = false;
  int code = kExitOk;
  if (!ReadOnOff(context, on, code)) return code;
  const std::string server = RequireBoundServer(context, PositionalAt(context, 1));
  if (server.empty()) return kExitRefused;
  ManagementActions actions(server, context.prompter, context.services);
  actions.SwitchProtection(on);
  return actions.last_succeeded() ? kExitOk : kExitRefused;
}

int RunCdnCommand(CommandContext& context) {
  bool on = false;
  int code = kExitOk;
  if (!ReadOnOff(context, on, code)) return code;
  const std::string server = RequireBoundServer(context, PositionalAt(context, 1));
  if (server.empty()) return kExitRefused;
  AdminServices services = context.services;
  if (const auto hosts = context.args.Value("--hosts-file")) {
    if (hosts->empty()) return ReportUsageError(context, "--hosts-file needs a path");
    services.hosts_path = *hosts;
  }
  ManagementActions actions(server, context.prompter, services);
  return actions.SetCdnBinding(ReadCdnBinding(server), on) ? kExitOk : kExitRefused;
}

}  // namespace krv::cli
