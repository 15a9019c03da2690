#pragma once

#include <string>
#include <string_view>

#include "system/curl_request.h"

namespace krv {

// The body of a GET of the address, every line preceded by "\r\n" (so a non-empty result
// begins with "\r\n"). The request presents itself as Baidu's search crawler. A reply
// with a status outside 200..299, an unreachable address and a reply that does not
// start within the time-outs give the empty text; a transfer that breaks off gives the
// lines that arrived.
std::string HttpGetText(std::string_view address, const HttpTimeouts& timeouts = {});

}  // namespace krv
