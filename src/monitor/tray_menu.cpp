/*
 * Holds the tray menu as a fixed table handed out as a span, and maps each kind of click on the
 * icon to one action.
 */
#include "monitor/tray_menu.h"

#include <array>

namespace krv {
namespace {

// The order here is the menu's order from top to bottom; only ScanNow has has_bitmap set.
constexpr std::array kTrayMenu = {
    TrayMenuItem{TrayCommand::OpenWindow, "打开Tesmo", false},
    TrayMenuItem{TrayCommand::Separator, "", false},
    TrayMenuItem{TrayCommand::Settings, "系统设置", false},
    TrayMenuItem{TrayCommand::ViewMessages, "查看消息", false},
    TrayMenuItem{TrayCommand::ViewLogs, "查看日志", false},
    TrayMenuItem{TrayCommand::ScanNow, "立即获取消息(&M)", true},
    TrayMenuItem{TrayCommand::Separator, "", false},
    TrayMenuItem{TrayCommand::Quit, "退出(&Quit)", false},
};

}  // namespace

std::span<const TrayMenuItem> GetTrayMenuItems() {
  return kTrayMenu;
}

TrayClickAction ActionForTrayClick(TrayClick click) {
  switch (click) {
    case TrayClick::LeftClick:
    case TrayClick::LeftDoubleClick:
      return TrayClickAction::ShowWindow;
    case TrayClick::RightClick:
      return TrayClickAction::ShowMenu;
    case TrayClick::MiddleClick:
      // A middle click, like any value outside the listed enumerators, falls through to None.
      break;
  }
  return TrayClickAction::None;
}

}  // namespace krv
