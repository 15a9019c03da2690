#include "gui/monitor/notification_hookup.h"

#include "gui/monitor/main_window.h"
#include "gui/notify/notification_area.h"

namespace krv::gui {

// The tray side connects to the window's notificationsArrived, hiddenToTray, exiting,
// aboutRequested and versionCheckRequested, drives showFromTray, scanNow, requestExit,
// openMessageViewer and openSettingsDialog, and calls setTrayAvailable once a tray host
// shows its icon. Without it the window minimises instead of hiding.
void AttachNotifications(MainWindow& window) {
  new NotificationArea(window);
}

}  // namespace krv::gui
