// The version check: asks the maker's update service for the newest version and says
// what to show. The window shows the message and, when the question is answered with
// Yes, opens page_on_yes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/curl_request.h"
#include "system/maker_services.h"
#include "system/user_message.h"

namespace krv {

struct VersionReply {
  std::string version;
  std::string update_page;
  std::string description;  // "<p>" became "\n\n", "<br>" became "\n"
};

VersionReply ParseVersionReply(std::string_view reply);

// http://<update host>/tsm/version.asp?flag=vuzuru_4.0.0
std::string MakeVersionCheckAddress(const MakerServices& services);

struct VersionPrompt {
  UserMessage message;
  std::string page_on_yes;  // empty unless the message asks Yes/No
};

// Nothing when the reply holds no usable version (empty or without a '.'). A version
// that is not greater than the own one, compared byte by byte as text, gives the
// up-to-date note; a greater one the question whether to see it, whose page is the
// update page when it begins with "http://" or "https://", else the maker's home page.
std::optional<VersionPrompt> EvaluateVersionReply(std::string_view reply,
                                                  const MakerServices& services);

// Requests the update service and evaluates its reply; nothing when it can't be reached.
std::optional<VersionPrompt> CheckForNewVersion(const MakerServices& services,
                                                const HttpTimeouts& timeouts = {});

}  // namespace krv
