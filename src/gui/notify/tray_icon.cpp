#include "gui/notify/tray_icon.h"

#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

// Long enough that the next tick, not the desktop, takes the balloon away.
constexpr int kBalloonShownMs = 10000;

std::optional<TrayClick> ToTrayClick(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return TrayClick::LeftClick;
    case QSystemTrayIcon::DoubleClick:
      return TrayClick::LeftDoubleClick;
    case QSystemTrayIcon::Context:
      return TrayClick::RightClick;
    case QSystemTrayIcon::MiddleClick:
      return TrayClick::MiddleClick;
    case QSystemTrayIcon::Unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent) : QObject(parent), icon_(icon) {
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, &TrayIcon::OnTick);
}

// Only for an icon that stands in a tray: a client without one carries no menu.
void TrayIcon::BuildMenu() {
  if (menu_ != nullptr) return;
  menu_ = std::make_unique<QMenu>();
  for (const TrayMenuItem& item : GetTrayMenuItems()) {
    if (item.command == TrayCommand::Separator) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(FromGbk(item.text));
    // The product's own icon, already loaded (a themed icon would load a whole theme).
    if (item.has_bitmap) action->setIcon(icon_);
    const TrayCommand command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
  }
}

TrayIcon::~TrayIcon() {
  // The window may be half gone already: nobody hears of this removal.
  blockSignals(true);
  Remove();
}

void TrayIcon::Start() {
  TryAdd();
  ReportAvailability();
  tick_.start(kTrayTickMs);
}

void TrayIcon::Remove() {
  tick_.stop();
  if (tray_ == nullptr) return;
  tray_->hide();
  delete tray_;
  tray_ = nullptr;
  ReportAvailability();
}

void TrayIcon::ReportAvailability() {
  const bool available = canHideToTray();
  if (available == reported_available_) return;
  reported_available_ = available;
  emit availabilityChanged(available);
}

bool TrayIcon::canHideToTray() const {
  // The icon claims to be visible even without a tray, so ask for the tray itself.
  return tray_ != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::TryAdd() {
  if (tray_ != nullptr) return true;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  tray_ = new QSystemTrayIcon(icon_, this);
  tray_->setToolTip(FromGbk(kTrayToolTip));
  BuildMenu();
  tray_->setContextMenu(menu_.get());
  connect(tray_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
  tray_->show();
  return true;
}

void TrayIcon::ShowBalloon(const QString& text) {
  if (tray_ == nullptr) return;
  tray_->showMessage(FromGbk(kBalloonTitle), text, QSystemTrayIcon::Information, kBalloonShownMs);
}

void TrayIcon::OnTick() {
  const CTrayTimer::Tick tick = rule_.OnTick(isAdded(), QSystemTrayIcon::isSystemTrayAvailable());
  if (tick.try_icon) TryAdd();
  ReportAvailability();
  if (!tick.balloon.empty()) {
    ShowBalloon(FromGbk(tick.balloon));
  } else if (tick.clear_balloon && tray_ != nullptr) {
    // An empty message takes a balloon still on screen away.
    tray_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 0);
  }
  tick_.start(tick.next_tick_ms);
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  const std::optional<TrayClick> click = ToTrayClick(reason);
  if (!click) return;
  // The menu itself is shown by the tray icon on a right click.
  if (ActionForTrayClick(*click) == TrayClickAction::ShowWindow) {
    emit commandTriggered(TrayCommand::OpenWindow);
  }
}

}  // namespace krv::gui
