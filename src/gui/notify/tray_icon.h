// The notification-area icon with its menu and balloon. Where no tray host runs, the
// icon is tried again for a while (a tray may start after the client); meanwhile the
// window must not be hidden, because nothing could bring it back.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "monitor/tray_menu.h"
#include "monitor/tray_timer.h"

namespace krv::gui {

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);
  ~TrayIcon() override;

  // Adds the icon where a tray host runs and starts the 2-second tick.
  void Start();
  // Removes the icon (on exit); the tick stops.
  void Remove();

  bool isAdded() const { return tray_ != nullptr; }
  // True only while the icon stands in a running tray.
  bool canHideToTray() const;
  // The next tick says that the client keeps running (started hidden, or closed to the
  // tray).
  void RequestRunningNote() { rule_.RequestRunningNote(); }
  bool runningNoteRequested() const { return rule_.running_note_requested(); }
  void ShowBalloon(const QString& text);

  // The menu exists once the icon was added.
  QMenu& menu() { return *menu_; }
  QSystemTrayIcon* systemTrayIcon() const { return tray_; }
  QTimer& tickTimer() { return tick_; }

 signals:
  // A menu command, or OpenWindow for a click on the icon.
  void commandTriggered(krv::TrayCommand command);
  // canHideToTray() changed: the icon was added, removed, or its tray host went away
  // or came back.
  void availabilityChanged(bool available);

 private:
  bool TryAdd();
  void BuildMenu();
  void OnTick();
  void ReportAvailability();
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  QIcon icon_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer tick_;
  CTrayTimer rule_;
  bool reported_available_ = false;
};

}  // namespace krv::gui
