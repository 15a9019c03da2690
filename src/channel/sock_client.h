// One TCP connection to a bound server for exactly one framed exchange.
#pragma once

#include <string>
#include <string_view>

#include "channel/exchange_limits.h"
#include "channel/socket_layer.h"

namespace krv {

// Four decimal numbers joined by dots, each 0..255, read the way a "%d.%d.%d.%d"
// formatted scan reads them: blanks before a number and anything after the fourth
// number are accepted.
bool IsIPv4Text(std::string_view text);

class CKrvSockClient {
 public:
  explicit CKrvSockClient(ExchangeLimits limits = {}) : limits_(limits) {}
  virtual ~CKrvSockClient() = default;
  CKrvSockClient(const CKrvSockClient&) = delete;
  CKrvSockClient& operator=(const CKrvSockClient&) = delete;

  // Connects, runs one framed exchange asking for a reply, closes. Returns the reply
  // text or the text of the failure. Every command passes blocking = false.
  std::string Exchange(std::string_view address, int port, std::string_view request,
                       std::string_view user, std::string_view seed, bool blocking);

 private:
  // Empty on success, else the text of the failure.
  std::string Connect(std::string_view address, int port, bool blocking,
                      const ExchangeDeadline& deadline);

  TcpSocket socket_;
  ExchangeLimits limits_;
};

}  // namespace krv
