/*
 * Turns a server's binding record and a command into one framed exchange. Run looks the record up
 * by address and RunWithRecord does the work: it rejects a record too short to hold anything,
 * builds the plain request from the record's user and pass, stores the record's port in port_, and
 * hands the request to a fresh CKrvSockClient with the seed that SelectCommandSeed picks. Each
 * public command only supplies its command number and payload.
 */
#include "channel/server_commands.h"

#include "channel/decimal_text.h"
#include "channel/sock_client.h"
#include "foundation/markup.h"
#include "storage/builtin_keys.h"
#include "storage/server_records.h"

namespace krv {
namespace {

// A record text this short holds no record.
constexpr std::size_t kMinimumRecordLength = 5;

// Builds the opening and closing tags from the name and takes what lies between them. For example,
// name "port" reads the text between "<port>" and "</port>".
std::string ReadField(std::string_view record, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  return GetTagValue(record, open, close);
}

std::string MakeIpPayload(std::string_view address, std::string_view ip) {
  std::string payload = "<ip>";
  payload.append(ip.empty() ? address : ip).append("</ip>");
  return payload;
}

}  // namespace

// The command goes in as its decimal value, so kGetCdnDomains becomes "<cmd>14</cmd>". The payload
// is appended unchanged after it.
std::string BuildCommandRequest(std::string_view record, ServerCommand command,
                                std::string_view payload) {
  std::string request = "<user>";
  request.append(ReadField(record, "user"))
      .append("</user><pass>")
      .append(ReadField(record, "pass"))
      .append("</pass><cmd>")
      .append(std::to_string(static_cast<std::int32_t>(command)))
      .append("</cmd>")
      .append(payload);
  return request;
}

// Only the two binding commands use the built-in frame seed. Every other command takes its seed
// from the record's connkey element.
std::string SelectCommandSeed(std::string_view record, ServerCommand command) {
  if (command == ServerCommand::kBind || command == ServerCommand::kQueryLastBind) {
    return GetFrameSeed();
  }
  return ReadField(record, "connkey");
}

// For "list", old_size is left out entirely. Any other date sends both: date "d" and old_size
// "120" give "<date>d</date><oldsize>120</oldsize>".
std::string MakeFetchLogPayload(std::string_view date, std::string_view old_size) {
  if (date == "list") {
    return "<date>list</date>";
  }
  std::string payload = "<date>";
  payload.append(date).append("</date><oldsize>").append(old_size).append("</oldsize>");
  return payload;
}

std::string MakeAddIpPayload(std::string_view address, std::string_view ip,
                             std::string_view forever) {
  std::string payload = MakeIpPayload(address, ip);
  payload.append("<forever>").append(forever).append("</forever>");
  return payload;
}

std::string MakeDeleteIpPayload(std::string_view address, std::string_view ip) {
  return MakeIpPayload(address, ip);
}

std::string CServerCmd::Run(std::string_view address, ServerCommand command,
                            std::string_view payload) {
  return RunWithRecord(address, FindServerRecord(address), command, payload);
}

std::string CServerCmd::RunWithRecord(std::string_view address, std::string_view record,
                                      ServerCommand command, std::string_view payload) {
  if (record.size() < kMinimumRecordLength) {
    return {};
  }
  const std::string request = BuildCommandRequest(record, command, payload);
  // port_ is set before the exchange runs, so port() reports this record's port whether or not the
  // exchange then succeeds.
  port_ = ReadDecimalLikeAtoi(ReadField(record, "port"));
  // A new client is made for each call, because the client owns one socket for exactly one
  // exchange. limits_ carries this object's bounds and cancel token to it.
  CKrvSockClient client(limits_);
  // false asks for a non-blocking connect.
  return client.Exchange(address, port_, request, ReadField(record, "user"),
                         SelectCommandSeed(record, command), false);
}

std::string CServerCmd::Bind(std::string_view address) {
  return Run(address, ServerCommand::kBind, {});
}

std::string CServerCmd::PullNotices(std::string_view address) {
  return Run(address, ServerCommand::kPullNotices, {});
}

std::string CServerCmd::FetchLog(std::string_view address, std::string_view date,
                                 std::string_view old_size) {
  return Run(address, ServerCommand::kFetchLog, MakeFetchLogPayload(date, old_size));
}

std::string CServerCmd::GetSettings(std::string_view address) {
  // This command sends "<>" as its payload, not an empty one.
  return Run(address, ServerCommand::kGetSettings, "<>");
}

std::string CServerCmd::AddIp(std::string_view address, std::string_view ip,
                              std::string_view forever) {
  return Run(address, ServerCommand::kAddIp, MakeAddIpPayload(address, ip, forever));
}

std::string CServerCmd::DeleteIp(std::string_view address, std::string_view ip) {
  return Run(address, ServerCommand::kDeleteIp, MakeDeleteIpPayload(address, ip));
}

std::string CServerCmd::ClearIps(std::string_view address) {
  return Run(address, ServerCommand::kClearIps, {});
}

std::string CServerCmd::GetClientIp(std::string_view address) {
  return Run(address, ServerCommand::kGetClientIp, {});
}

std::string CServerCmd::SetProtection(std::string_view address, std::string_view text) {
  return Run(address, ServerCommand::kSetProtection, text);
}

std::string CServerCmd::GetCdnDomains(std::string_view address) {
  return Run(address, ServerCommand::kGetCdnDomains, {});
}

std::string CServerCmd::QueryLastBind(std::string_view address) {
  return Run(address, ServerCommand::kQueryLastBind, {});
}

}  // namespace krv
