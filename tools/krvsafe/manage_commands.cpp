// krvsafe ip, protect and cdn: the server management window and its add-IP window.
#include <ostream>

#include "admin/add_ip.h"
#include "admin/management_actions.h"
#include "admin/management_fetch.h"
#include "admin/management_model.h"
#include "foundation/codec.h"
#include "krvsafe/command_context.h"
#include "krvsafe/json_output.h"
#include "krvsafe/text_table.h"

namespace krv::cli {
namespace {

// Options that only one operation takes are refused with the others.
bool RefuseForeignOptions(const CommandContext& context, std::string_view operation, int& code) {
  // Each option paired with the one operation that may take it. Since --json is listed under list,
  // ip add, del and clear refuse it. Options are checked in this order, and the first foreign one
  // is reported, e.g. "ip add S --locate" gives "--locate only goes with ip list".
  const struct {
    std::string_view option;
    std::string_view operation;
  } kOwners[] = {
      {"--forever", "add"}, {"--locate", "list"}, {"--no-locate", "list"}, {"--json", "list"}};
  for (const auto& owner : kOwners) {
    if (context.args.Has(owner.option) && owner.operation != operation) {
      code = ReportUsageError(context, std::string(owner.option) + " only goes with ip " +
                                           std::string(owner.operation));
      return false;
    }
  }
  return true;
}

void WriteIpsJson(std::ostream& out, const std::string& server, const ManagementView& view) {
  Json ips = Json::array();
  for (const IpRow& row : view.ips) {
    // The cell reads "address（place）[本机]".
    const std::size_t open = row.address.find("（");
    const std::size_t close = row.address.find("）");
    std::string place;
    // place is the text between the brackets, left empty when either bracket is missing or they
    // are out of order.
    if (open != std::string::npos && close != std::string::npos && close > open) {
      place = row.address.substr(open + 2, close - open - 2);
    }
    ips.push_back({{"id", MakeJsonText(row.id)},
                   {"address", MakeJsonText(ExtractRowAddress(row.address))},
                   {"place", MakeJsonText(place)},
                   {"this_client", row.address.find("[本机]") != std::string::npos},
                   {"validity", MakeJsonText(row.validity)}});
  }
  WriteJson(out, {{"server", MakeJsonText(server)},
                  {"protection", MakeJsonText(view.protection_label)},
                  {"ips", ips}});
}

int ListIps(CommandContext& context, const std::string& server) {
  // A server that can't be reached is reported with the fetch's own status text and exits with 1.
  const FetchResult fetched = FetchServerData(server, context.services.limits);
  if (!fetched.connected) {
    return ReportFailure(context, fetched.status);
  }
  ManagementModel model(server);
  model.ShowReply(fetched.reply, fetched.client_address, context.services);
  const ManagementView& view = model.view();
  if (context.json) {
    WriteIpsJson(context.out, server, view);
    return kExitOk;
  }
  PrintRow(context.out, "服务器IP：" + view.server_label);
  if (!view.protection_label.empty()) {
    PrintRow(context.out, view.protection_label);
  }
  PrintRow(context.out, view.ip_count_label);
  std::vector<std::string> header;
  // Only columns with a positive width are shown, and each row supplies the id, address and
  // validity cells.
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
  // An empty result means neither the command line nor the server gave an address to authorise.
  if (ip.empty()) {
    return ReportFailure(context,
                         "the server did not say which address it sees for this "
                         "client; give the IP");
  }
  const IpValidity validity =
      context.args.Has("--forever") ? IpValidity::kForever : IpValidity::kTwelveHours;
  // Only kAdded counts as success; every other outcome, a declined question included, exits with
  // 1.
  return AddAuthorisedIp(server, ip, validity, context.prompter, limits) == AddIpOutcome::kAdded
             ? kExitOk
             : kExitRefused;
}

}  // namespace

// The checks run in this order: a known operation, options that belong to another operation, the
// --locate conflict, the IP that del requires, and the IP that list and clear refuse. add is valid
// with or without an IP. code stays kExitOk unless RefuseForeignOptions sets it.
int CheckIpCommand(const CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  const std::string ip = PositionalAt(context, 2);
  int code = kExitOk;
  if (operation != "list" && operation != "add" && operation != "del" && operation != "clear") {
    return ReportUsageError(context, "unknown operation \"" + operation + "\"");
  }
  if (!RefuseForeignOptions(context, operation, code)) return code;
  if (context.args.Has("--locate") && context.args.Has("--no-locate")) {
    return ReportUsageError(context, "--locate and --no-locate exclude each other");
  }
  if (operation == "del" && ip.empty()) {
    return ReportUsageError(context, "ip del needs the IP to delete");
  }
  if ((operation == "list" || operation == "clear") && !ip.empty()) {
    return ReportUsageError(context, "ip " + operation + " takes no IP");
  }
  return kExitOk;
}

int RunIpCommand(CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  // GBK, as the window's list holds it: it appears in the question and the messages.
  const std::string ip = Utf8ToGbk(PositionalAt(context, 2));
  // The server is resolved before the operation is dispatched, so every operation fails the same
  // way on an unbound server.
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
  // For del and clear the exit status comes from whether the last action of ManagementActions
  // succeeded.
  return actions.last_succeeded() ? kExitOk : kExitRefused;
}

// Shared by protect and cdn, whose first word is the same choice of status, on or off.
int CheckSwitchCommand(const CommandContext& context) {
  const std::string word = PositionalAt(context, 0);
  if (word == "status" || word == "on" || word == "off") return kExitOk;
  return ReportUsageError(context, "the first word is status, on or off, not \"" + word + "\"");
}

int CheckCdnCommand(const CommandContext& context) {
  // The word check comes first, so a bad word is reported before any --hosts-file problem.
  if (const int code = CheckSwitchCommand(context); code != kExitOk) return code;
  const auto hosts = context.args.Value("--hosts-file");
  // Value yields an empty string for "--hosts-file" given without a path; that is refused here
  // instead of being used as a file name.
  if (hosts && hosts->empty()) return ReportUsageError(context, "--hosts-file needs a path");
  if (hosts && PositionalAt(context, 0) == "status") {
    return ReportUsageError(context, "--hosts-file only goes with cdn on or off");
  }
  return kExitOk;
}

int RunProtectCommand(CommandContext& context) {
  const std::string word = PositionalAt(context, 0);
  const std::string server = RequireBoundServer(context, PositionalAt(context, 1));
  if (server.empty()) return kExitRefused;
  // status only reads the server's data and prints it; on and off go through ManagementActions,
  // which may ask for confirmation.
  if (word == "status") {
    // What the management window tells beside "1、正在保护的站点：".
    const FetchResult fetched = FetchServerData(server, context.services.limits);
    if (!fetched.connected) return ReportFailure(context, fetched.status);
    ManagementModel model(server);
    model.ShowReply(fetched.reply, fetched.client_address, context.services);
    // The window shows a label only while the protection is off.
    const std::string& label = model.view().protection_label;
    // An empty label means protection is on; otherwise the label is printed after "protection off:
    // ".
    PrintRow(context.out, label.empty() ? "protection on" : "protection off: " + label);
    return kExitOk;
  }
  ManagementActions actions(server, context.prompter, context.services);
  actions.SwitchProtection(word == "on");
  return actions.last_succeeded() ? kExitOk : kExitRefused;
}

int RunCdnCommand(CommandContext& context) {
  const std::string word = PositionalAt(context, 0);
  const std::string server = RequireBoundServer(context, PositionalAt(context, 1));
  if (server.empty()) return kExitRefused;
  if (word == "status") {
    // The state of the management window's CDN check box.
    context.out << "cdn " << (ReadCdnBinding(server) ? "on" : "off") << "\n";
    return kExitOk;
  }
  // A copy, so the --hosts-file override applies to this one action and leaves context.services as
  // it was.
  AdminServices services = context.services;
  if (const auto hosts = context.args.Value("--hosts-file")) services.hosts_path = *hosts;
  ManagementActions actions(server, context.prompter, services);
  // The current binding state and the wanted one are both passed, and the boolean result becomes
  // the exit status.
  return actions.SetCdnBinding(ReadCdnBinding(server), word == "on") ? kExitOk : kExitRefused;
}

}  // namespace krv::cli
