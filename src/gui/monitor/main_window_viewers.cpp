// The main window's entries to the log and message viewers.
#include "gui/monitor/main_window.h"

namespace krv::gui {

void MainWindow::openLogViewer(const std::string& /*address*/) {}

void MainWindow::openMessageViewer(const std::string& /*address*/) {}

}  // namespace krv::gui
