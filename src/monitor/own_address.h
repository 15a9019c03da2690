// The client's own public IPv4 address as a server reports it (command 12). The scan
// worker learns it from the first server that answers; the dialogs read it to mark the
// administrator's own rows and to judge who bound a user last. Empty until then.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// A copy taken under the lock, so a reader never sees half of a change.
std::string GetOwnPublicAddress();
void SetOwnPublicAddress(std::string_view address);

}  // namespace krv
