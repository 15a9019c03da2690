// Everything of the client that lives beside the main window rather than in it: the
// tray icon with its menu and balloon, the notification pop-up and its sound, the about
// box and the version check. A child of the main window, gone with it.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "gui/notify/about_dialog.h"
#include "gui/notify/notice_popup.h"
#include "gui/notify/notification_presenter.h"
#include "gui/notify/qt_sound_output.h"
#include "gui/notify/tray_icon.h"
#include "gui/notify/version_check.h"
#include "system/maker_services.h"

namespace krv::gui {

class MainWindow;

class NotificationArea : public QObject {
  Q_OBJECT
 public:
  // Adds the tray icon at once where a tray host runs, so that a start with "/auto" can
  // hide the window.
  explicit NotificationArea(MainWindow& window);
  ~NotificationArea() override;

  TrayIcon& trayIcon() { return tray_; }
  // Made at the first notification (or here): a client without any carries none.
  NoticePopup& popup();
  QtSoundOutput& soundOutput() { return sound_; }
  VersionCheck& versionCheck() { return version_; }
  // The about box while it is open.
  AboutDialog* aboutDialog() const { return about_; }

 private:
  void OnTrayCommand(TrayCommand command);
  void ShowAbout();

  MainWindow& window_;
  MakerServices services_;
  TrayIcon tray_;
  // Owned by the desktop, like any pop-up: no parent window.
  std::unique_ptr<NoticePopup> popup_;
  QtSoundOutput sound_;
  NotificationPresenter presenter_;
  VersionCheck version_;
  QPointer<AboutDialog> about_;
};

}  // namespace krv::gui
