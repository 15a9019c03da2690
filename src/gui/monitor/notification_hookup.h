// Where the tray icon, its menu and balloon, the pop-up and the sound join the main
// window, once it exists and before it is shown.
#pragma once

namespace krv::gui {

class MainWindow;

void AttachNotifications(MainWindow& window);

}  // namespace krv::gui
