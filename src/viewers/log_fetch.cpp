#include "viewers/log_fetch.h"

#include "channel/server_commands.h"

namespace krv {

FetchLogFunction MakeServerFetchLog() {
  return [](const std::string& address, const std::string& day, const std::string& old_size) {
    return CServerCmd().FetchLog(address, day, old_size);
  };
}

}  // namespace krv
