// Learning the own public address without a scan: the bound servers are asked at once,
// a bounded number at a time, and the first answer ends the others, so a silent server
// costs at most one exchange.
#pragma once

#include <string>
#include <vector>

#include "channel/exchange_limits.h"

namespace krv {

// Asks servers (addresses of bound servers) for the own public address, concurrency at
// a time, and stores the first one a server reports. True when one was learned.
bool ProbeOwnPublicAddress(const std::vector<std::string>& servers, const ExchangeLimits& limits,
                           int concurrency);

}  // namespace krv
