/*
 * Builds the default fetch function: each call runs one command-layer log exchange whose limits
 * carry the caller's cancel token.
 */
#include "viewers/log_fetch.h"

#include "channel/server_commands.h"

namespace krv {

FetchLogFunction MakeServerFetchLog() {
  return [](const std::string& address, const std::string& day, const std::string& old_size,
            const std::shared_ptr<CancelToken>& cancel) {
    ExchangeLimits limits;
    limits.cancel = cancel;
    return CServerCmd(limits).FetchLog(address, day, old_size);
  };
}

}  // namespace krv
