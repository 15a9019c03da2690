// The operations on a bound server: each finds the server's binding record, builds the
// plain request, picks the key seed and runs one exchange. Replies come back as the
// server sent them; callers look for "<ok>" and read the elements they need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel/exchange_limits.h"

namespace krv {

enum class ServerCommand : std::int32_t {
  kBind = 1,
  kPullNotices = 2,
  kFetchLog = 3,
  kGetSettings = 5,
  kAddIp = 6,
  kDeleteIp = 7,
  kClearIps = 8,
  kGetClientIp = 12,
  kSetProtection = 13,
  kGetCdnDomains = 14,
  kQueryLastBind = 15,
};

// "<user>…</user><pass>…</pass><cmd>N</cmd>" from the record, then the payload.
std::string BuildCommandRequest(std::string_view record, ServerCommand command,
                                std::string_view payload);
// The built-in frame seed for the binding commands (1, 15), else the record's connkey.
std::string SelectCommandSeed(std::string_view record, ServerCommand command);

// Payloads of the commands that carry arguments.
std::string MakeFetchLogPayload(std::string_view date, std::string_view old_size);
// An empty ip stands for the server's own address.
std::string MakeAddIpPayload(std::string_view address, std::string_view ip,
                             std::string_view forever);
std::string MakeDeleteIpPayload(std::string_view address, std::string_view ip);

class CServerCmd {
 public:
  explicit CServerCmd(ExchangeLimits limits = {}) : limits_(limits) {}

  std::string Bind(std::string_view address);
  std::string PullNotices(std::string_view address);
  // date "list" asks for the list of days.
  std::string FetchLog(std::string_view address, std::string_view date, std::string_view old_size);
  std::string GetSettings(std::string_view address);
  std::string AddIp(std::string_view address, std::string_view ip, std::string_view forever);
  std::string DeleteIp(std::string_view address, std::string_view ip);
  std::string ClearIps(std::string_view address);
  std::string GetClientIp(std::string_view address);
  // text is sent as given ("<off>…</off>").
  std::string SetProtection(std::string_view address, std::string_view text);
  std::string GetCdnDomains(std::string_view address);
  std::string QueryLastBind(std::string_view address);

  // The operation of command with the server's binding record already at hand (a scan
  // over many servers looks them all up at once); the empty text, without any
  // connection, for a record too short to be one.
  std::string RunWithRecord(std::string_view address, std::string_view record,
                            ServerCommand command, std::string_view payload = {});

  // The port of the record looked up last.
  int port() const { return port_; }

 private:
  // The empty text, without any connection, when the address has no record.
  std::string Run(std::string_view address, ServerCommand command, std::string_view payload);

  int port_ = 0;
  ExchangeLimits limits_;
};

}  // namespace krv
