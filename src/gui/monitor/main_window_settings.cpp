// The main window's entry to the system settings dialog.
#include "gui/monitor/main_window.h"

namespace krv::gui {

void MainWindow::openSettingsDialog() {}

}  // namespace krv::gui
