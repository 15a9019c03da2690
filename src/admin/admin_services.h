// What the administration logic needs from outside: the bounds of a server exchange,
// the IP-location lookup and the hosts file. Windows and the command-line client take
// the defaults; tests point them at a local peer, a scripted lookup and a scratch file.
#pragma once

#include <functional>
#include <string>

#include "channel/exchange_limits.h"

namespace krv {

// An IPv4 address in, its place name out; empty when unknown or on any failure.
using LocateFunction = std::function<std::string(const std::string& ip)>;

struct AdminServices {
  ExchangeLimits limits;
  LocateFunction locate;   // empty: no place names are shown
  std::string hosts_path;  // empty: the machine's hosts file
};

// One lookup object of the maker's IP-location service, shared by every call.
LocateFunction MakeMakerLocate();

// The product's exchange bounds, the maker's lookup and the machine's hosts file.
AdminServices MakeDefaultAdminServices();

// The lookup, or empty when there is none.
std::string LocateAddress(const AdminServices& services, const std::string& ip);

}  // namespace krv
