// How the log viewer asks a server for its day logs: command 3 of the command layer,
// behind a function so that tests and tools can answer in its place.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "channel/cancel_token.h"

namespace krv {

// (server address, day or "list", size of the cached copy, the token that gives the
// exchange up, may be null) -> the server's reply text.
using FetchLogFunction = std::function<std::string(
    const std::string& address, const std::string& day, const std::string& old_size,
    const std::shared_ptr<CancelToken>& cancel)>;

// One CServerCmd::FetchLog exchange per call; a cancel ends it at once.
FetchLogFunction MakeServerFetchLog();

}  // namespace krv
