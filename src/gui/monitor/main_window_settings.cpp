// The main window's entry to the system settings dialog.
#include "gui/monitor/main_window.h"
#include "gui/settings/settings_dialog.h"

namespace krv::gui {

void MainWindow::openSettingsDialog() {
  if (auto* open = findChild<SettingsDialog*>()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new SettingsDialog(SoundOutputForSettings(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace krv::gui
