#include "monitor/own_address_probe.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "channel/server_commands.h"
#include "foundation/markup.h"
#include "monitor/own_address.h"

namespace krv {

bool ProbeOwnPublicAddress(const std::vector<std::string>& servers, const ExchangeLimits& limits,
                           int concurrency) {
  // The first answer cancels the rest; a cancel of the caller's own token ends it too,
  // at the waits' pace.
  ExchangeLimits probe = limits;
  // Replacing the token in the copy keeps the cancel after the first answer from reaching the
  // caller's token.
  probe.cancel = CancelToken::Make();
  std::atomic<std::size_t> next{0};
  std::atomic<bool> learned{false};
  // Threads take server indices from a shared counter until one of them stores the client's
  // address.
  const auto ask = [&] {
    for (std::size_t at = next++; at < servers.size() && !probe.cancel->IsCancelled();
         at = next++) {
      const std::string reply = CServerCmd(probe).GetClientIp(servers[at]);
      const std::string address = GetTagValue(reply, "<ip>", "</ip>");
      // Only a reply that starts with "<ok>" and holds a non-empty ip counts; exchange lets just
      // the first such thread store it.
      if (reply.starts_with("<ok>") && !address.empty() && !learned.exchange(true)) {
        SetOwnPublicAddress(address);
        probe.cancel->Cancel();
      }
    }
  };
  // A concurrency below 1 counts as 1, and there are never more threads than servers; an empty
  // list starts no thread and returns false.
  const std::size_t threads =
      std::min(servers.size(), static_cast<std::size_t>(std::max(concurrency, 1)));
  std::vector<std::thread> askers;
  for (std::size_t i = 0; i < threads; ++i) {
    askers.emplace_back(ask);
  }
  for (std::thread& asker : askers) {
    asker.join();
  }
  return learned;
}

}  // namespace krv
