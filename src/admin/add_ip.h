// The logic of the add-IP window: authorises one address on the managed server for 12
// hours or without time limit. Opened empty (the field is then filled with the client's
// own public address as the server sees it) or with an address to extend.
#pragma once

#include <string>
#include <string_view>

#include "admin/admin_services.h"
#include "monitor/prompter.h"

namespace krv {

enum class IpValidity { kTwelveHours, kForever };

// The field's first content: the prefill address when there is one, else what command
// 12 reports. When that fails or names no address, the field keeps what it holds
// (field), without a message.
std::string PrefillAddIpAddress(std::string_view server, std::string_view prefill,
                                const ExchangeLimits& limits, std::string_view field = {});

enum class AddIpOutcome {
  kAdded,       // the server accepted the address; the window closes with OK
  kStayedOpen,  // refused, declined or failed; the window stays open for another try
};

// The OK button.
AddIpOutcome AddAuthorisedIp(std::string_view server, std::string_view address, IpValidity validity,
                             Prompter& prompter, const ExchangeLimits& limits);

}  // namespace krv
