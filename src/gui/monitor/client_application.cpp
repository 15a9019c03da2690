/*
 * Sets the application up, turns its arguments into local 8-bit byte strings and runs ClientStart;
 * a start that returns an exit code ends without entering the event loop.
 */
#include "gui/monitor/client_application.h"

#include <QIcon>

#include "gui/common/dialog_fonts.h"
#include "gui/common/tooltip_style.h"
#include "gui/monitor/client_start.h"

namespace krv::gui {

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("KrvSafeUI"));
  QApplication::setApplicationVersion(QStringLiteral("4.0.0"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/krv/krvsafe.svg")));
  // Closing the last window must not quit, because the client lives on in the tray.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFontSubstitution();
  InstallTooltipStyle(app);
}

std::vector<std::string> GetClientArguments(const QApplication& app) {
  std::vector<std::string> arguments;
  const QStringList all = app.arguments();
  // Index 0 is the program itself, so it is skipped.
  for (qsizetype i = 1; i < all.size(); ++i) {
    arguments.push_back(all[i].toLocal8Bit().toStdString());
  }
  return arguments;
}

int RunClient(QApplication& app) {
  SetUpApplication(app);
  ClientStart start(GetClientArguments(app), MakeDefaultStartSettings());
  if (const std::optional<int> exit_code = start.Begin()) {
    return *exit_code;
  }
  return QApplication::exec();
}

}  // namespace krv::gui
