// The application-wide setup of the window client and its run.
#pragma once

#include <QApplication>
#include <string>
#include <vector>

namespace krv::gui {

// Fonts, tooltips and the icon every window shares; the application keeps running while
// all its windows are hidden in the tray.
void SetUpApplication(QApplication& app);

// The command-line arguments after the program name, as the bytes they were given in
// (Qt's own options already taken out).
std::vector<std::string> GetClientArguments(const QApplication& app);

// Sets the application up, starts the client and runs the event loop; the exit code.
int RunClient(QApplication& app);

}  // namespace krv::gui
