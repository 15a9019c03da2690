// The main window's entries to the administration dialogs (binding, management, add IP).
#include "gui/monitor/main_window.h"

namespace krv::gui {

void MainWindow::openBindingDialog(const std::string& /*edit_target*/) {}

void MainWindow::openManagementDialog(const std::string& /*address*/) {}

void MainWindow::openAddIpDialog(const std::string& /*address*/) {}

}  // namespace krv::gui
