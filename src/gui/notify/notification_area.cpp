/*
 * Wires the main window's signals to the tray icon, the notification presenter, the about box and
 * the version check, and routes tray menu commands back to the window. The pop-up is created on
 * demand through popup(), which the presenter calls when a notification should show. The sound
 * output is registered for the settings dialog in the constructor and unregistered in the
 * destructor, so the two calls pair up over the object's life.
 */
#include "gui/notify/notification_area.h"

#include "gui/monitor/main_window.h"
#include "gui/settings/settings_dialog.h"

namespace krv::gui {

NotificationArea::NotificationArea(MainWindow& window)
    : QObject(&window),
      window_(window),
      services_(LoadMakerServices()),
      tray_(window.windowIcon()),
      presenter_([this]() -> NoticePopup& { return popup(); }, sound_),
      version_(window.prompter(), DefaultProgramRunner()) {
  connect(&window, &MainWindow::notificationsArrived, this,
          [this](const std::vector<std::string>& texts) { presenter_.Present(texts); });
  connect(&window, &MainWindow::hiddenToTray, &tray_, &TrayIcon::RequestRunningNote);
  // The pop-up has no parent window, so the window's exit does not close it; it is hidden here,
  // and the tray icon is removed, explicitly.
  connect(&window, &MainWindow::exiting, this, [this] {
    if (popup_ != nullptr) popup_->hide();
    tray_.Remove();
  });
  connect(&window, &MainWindow::aboutRequested, this, &NotificationArea::ShowAbout);
  connect(&window, &MainWindow::versionCheckRequested, this, [this] { version_.Start(services_); });
  connect(&tray_, &TrayIcon::commandTriggered, this, &NotificationArea::OnTrayCommand);
  connect(&tray_, &TrayIcon::availabilityChanged, &window, &MainWindow::setTrayAvailable);
  tray_.Start();
  // The settings dialog's ">" plays on the same output as the notifications.
  UseSoundOutputForSettings(&sound_);
}

NotificationArea::~NotificationArea() {
  // Unregistering here, before sound_ is destroyed, means the settings code no longer holds sound_
  // once it is gone.
  UseSoundOutputForSettings(nullptr);
}

NoticePopup& NotificationArea::popup() {
  if (popup_ == nullptr) {
    popup_ = std::make_unique<NoticePopup>();
    popup_->setWindowIcon(window_.windowIcon());
    // Today's messages; the viewer opens on today when no server is named.
    connect(popup_.get(), &NoticePopup::moreRequested, &window_,
            [this] { window_.openMessageViewer({}); });
  }
  return *popup_;
}

void NotificationArea::OnTrayCommand(TrayCommand command) {
  switch (command) {
    case TrayCommand::OpenWindow:
      window_.showFromTray();
      break;
    case TrayCommand::Settings:
      window_.openSettingsDialog();
      break;
    case TrayCommand::ViewMessages:
      window_.openMessageViewer({});
      break;
    case TrayCommand::ViewLogs:
      window_.openLogViewer({});
      break;
    case TrayCommand::ScanNow:
      window_.scanNow();
      break;
    case TrayCommand::Quit:
      window_.requestExit();
      break;
    // Separator entries carry no action.
    case TrayCommand::Separator:
      break;
  }
}

void NotificationArea::ShowAbout() {
  // A second request brings the open box forward instead of creating another one.
  if (about_ != nullptr) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  about_ = new AboutDialog(services_, DefaultProgramRunner(), &window_);
  // Deleting on close clears the QPointer about_, so the next request builds a fresh box.
  about_->setAttribute(Qt::WA_DeleteOnClose);
  about_->setWindowModality(Qt::WindowModal);
  about_->show();
}

}  // namespace krv::gui
