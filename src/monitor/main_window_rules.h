// What the main window decides without drawing: its title, the widths of the server
// list's columns, which dialog a command on the selected row opens, and the shortcuts
// that have no counterpart on this system.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "system/user_message.h"

namespace krv {

// "ID" 40, "远程地址" 216, "状态" 180, "最后连接时间" 150, "软件版本号" 102, "备注" 0
// (hidden).
inline constexpr std::array<int, 6> kServerListColumnWidths{40, 216, 180, 150, 102, 0};

// The main window's fixed size.
inline constexpr int kMainWindowWidth = 840;
inline constexpr int kMainWindowHeight = 614;

// "Korvan·Tesmo V4.0.0 - " + the maker's web site.
std::string MakeMainWindowTitle(std::string_view web_site);
// "V4.0.0".
std::string MakeVersionLabel();

// The address of a selected row: its address cell with blanks removed, cut before "（";
// empty when no row is selected.
std::string ReadSelectedAddress(std::string_view address_cell);

// "管理该服务器" and "修改服务器绑定" with no selected address open the binding dialog for a
// new binding instead.
enum class RowCommandTarget {
  kSelectedServer,  // the command's own window, for the selected address
  kNewBinding,      // the binding dialog, empty edit target
};
RowCommandTarget ChooseRowCommandTarget(std::string_view selected_address);

// Shortcuts of the server list's menu whose programs exist only on Windows.
enum class WindowsOnlyShortcut { kIisManager, kServicesConsole };

// Says why the shortcut does nothing here and what to use instead (caption "Korvan",
// information icon).
UserMessage MakeUnavailableShortcutMessage(WindowsOnlyShortcut shortcut);

}  // namespace krv
