/*
 * Builds the main window's title and version label from the product constants, reads a row's
 * server address with the scan cycle's cell parser, and picks the dialog a row command opens and
 * the message shown for shortcuts that only exist on Windows.
 */
#include "monitor/main_window_rules.h"

#include "foundation/text.h"
#include "monitor/scan_cycle.h"
#include "system/product_info.h"

namespace krv {

std::string MakeMainWindowTitle(std::string_view web_site) {
  return std::string(kCaptionProduct) + " " + MakeVersionLabel() + " - " + std::string(web_site);
}

std::string MakeVersionLabel() {
  return std::string("V") + kProgramVersion;
}

std::string ReadSelectedAddress(std::string_view address_cell) {
  return ReadServerAddress(address_cell);
}

// An empty address, as when no row is selected, sends the command to a new binding instead of a
// server.
RowCommandTarget ChooseRowCommandTarget(std::string_view selected_address) {
  return selected_address.empty() ? RowCommandTarget::kNewBinding
                                  : RowCommandTarget::kSelectedServer;
}

UserMessage MakeUnavailableShortcutMessage(WindowsOnlyShortcut shortcut) {
  UserMessage message;
  message.caption = kCaptionKorvan;
  message.icon = MessageIcon::Information;
  switch (shortcut) {
    case WindowsOnlyShortcut::kIisManager:
      message.text =
          "本系统没有IIS管理器。\n\n网站由本机的网页服务器（如nginx、Apache）管理，"
          "请使用其配置文件或管理工具。";
      break;
    case WindowsOnlyShortcut::kServicesConsole:
      message.text =
          "本系统没有Windows服务管理控制台。\n\n系统服务由systemd管理，"
          "请在终端中使用 systemctl 查看和管理服务。";
      break;
  }
  return message;
}

}  // namespace krv
