// The main window's entries to the log and message viewers.
#include "gui/monitor/main_window.h"
#include "gui/viewers/log_viewer_window.h"
#include "gui/viewers/message_viewer_window.h"

namespace krv::gui {

// The log viewer blocks the main window while it is open, without an event loop of its
// own.
void MainWindow::openLogViewer(const std::string& address) {
  if (auto* open = findChild<LogViewerWindow*>()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* viewer = new LogViewerWindow(address, this);
  viewer->open();
}

void MainWindow::openMessageViewer(const std::string& address) {
  if (auto* open = findChild<MessageViewerWindow*>()) {
    open->raise();
    open->activateWindow();
    return;
  }
  OpenMessageViewer(address, this);
}

}  // namespace krv::gui
