// The tray icon's menu and what a click on the icon does.
#pragma once

#include <span>
#include <string_view>

namespace krv {

enum class TrayCommand {
  Separator = 0,
  OpenWindow = 32792,
  Settings = 32841,
  ViewMessages = 32842,
  ViewLogs = 32843,
  ScanNow = 32844,
  Quit = 32793,
};

struct TrayMenuItem {
  TrayCommand command;
  std::string_view text;  // empty for a separator
  bool has_bitmap;        // the one item that carries the menu bitmap
};

// The items from top to bottom; separators count as items.
std::span<const TrayMenuItem> GetTrayMenuItems();

enum class TrayClick { LeftClick, LeftDoubleClick, RightClick, MiddleClick };
enum class TrayClickAction { None, ShowWindow, ShowMenu };

TrayClickAction ActionForTrayClick(TrayClick click);

}  // namespace krv
