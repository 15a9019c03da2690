// Set by the server management logic when the main window must reload its server list
// after the management window closes (the protection state it shows has changed); the
// main window clears it before it opens that window.
#pragma once

namespace krv {

bool IsServerListChanged();
void SetServerListChanged(bool changed);

}  // namespace krv
