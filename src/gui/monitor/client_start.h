// The window client's start, in this order: the command line and the app folder; with
// "/auto" a pause for the desktop; one instance per app folder (a second start asks the
// first to show itself and ends with 0); the splash; the configuration (first start or
// load); the open password; the main window. Every step after the splash runs from the
// event loop, so nothing waits in a nested loop.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/exchange_limits.h"
#include "gui/common/qt_prompter.h"
#include "gui/common/quit_signals.h"
#include "gui/monitor/open_password_dialog.h"
#include "gui/monitor/start_splash.h"
#include "monitor/first_start.h"
#include "monitor/single_instance.h"
#include "monitor/start_options.h"

namespace krv::gui {

class MainWindow;

// The app folder of this run: the folder given with --app-dir, else the executable's
// own (the empty text). The one place that decides it.
std::string ChooseClientAppDir(const StartOptions& options);

struct ClientStartSettings {
  int splash_ms = 1000;
  int auto_start_pause_ms = 5000;
  bool start_scan = true;
  ExchangeLimits limits;
  // Registers the autostart entry on the first start.
  AutorunSetter set_autorun;
  // The program the autostart entry starts.
  std::string executable_path;
};

// The settings a real run uses: the autostart entry in the desktop's autostart folder
// for this executable.
ClientStartSettings MakeDefaultStartSettings();

class ClientStart : public QObject {
  Q_OBJECT
 public:
  ClientStart(std::vector<std::string> arguments, ClientStartSettings settings,
              QObject* parent = nullptr);
  ~ClientStart() override;

  // The steps up to the splash. An exit code when the client ends at once (a second
  // instance, a bad command line); else the rest follows in the event loop.
  std::optional<int> Begin();

  MainWindow* mainWindow() const { return window_.get(); }
  OpenPasswordDialog* passwordDialog() const { return password_dialog_.data(); }
  StartSplash* splash() const { return splash_.data(); }

 signals:
  // The main window exists and is about to be shown (or to stay in the tray).
  void mainWindowCreated(MainWindow* window);

 private:
  void AfterSplash();
  void OpenMainWindow();
  // A start that can't go on: the reason on standard error and in a message box.
  void ReportStartError(const std::string& text);
  void End(int exit_code);

  const std::vector<std::string> arguments_;
  ClientStartSettings settings_;
  StartOptions options_;
  std::unique_ptr<SingleInstanceLock> lock_;
  QtPrompter prompter_;
  QuitSignals quit_signals_;
  QPointer<StartSplash> splash_;
  QPointer<OpenPasswordDialog> password_dialog_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace krv::gui
