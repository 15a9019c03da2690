/*
 * Drives the client's start. Begin parses the arguments, sets the app folder, takes the
 * single-instance lock and shows the splash. After splash_ms, AfterSplash prepares the
 * configuration and opens the main window, either directly or behind the open-password dialog. An
 * empty result from Begin means the event loop must run; a number is the exit code.
 */
#include "gui/monitor/client_start.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <thread>

#include "foundation/codec.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "gui/monitor/main_window.h"
#include "gui/monitor/notification_hookup.h"
#include "gui/monitor/open_password_dialog.h"
#include "gui/monitor/start_splash.h"
#include "monitor/open_password.h"
#include "storage/configuration.h"
#include "system/autorun.h"
#include "system/ini_reader.h"
#include "system/product_info.h"

namespace krv::gui {

std::string ChooseClientAppDir(const StartOptions& options) {
  return options.app_dir;
}

ClientStartSettings MakeDefaultStartSettings() {
  ClientStartSettings settings;
  // Autorun is always switched on with the given command line.
  settings.set_autorun = [](std::string_view command_line) {
    return SetAutorun(command_line, true);
  };
  settings.executable_path = GetExecutablePath();
  return settings;
}

ClientStart::ClientStart(std::vector<std::string> arguments, ClientStartSettings settings,
                         QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)), settings_(std::move(settings)) {
  connect(&quit_signals_, &QuitSignals::quitRequested, this, [this] {
    if (window_ != nullptr) {
      window_->exitClient();
    } else {
      End(0);
    }
  });
}

ClientStart::~ClientStart() = default;

std::optional<int> ClientStart::Begin() {
  options_ = ParseStartOptions(arguments_);
  if (!options_.error.empty()) {
    ReportStartError(options_.error);
    // Bad arguments end with 2, an unusable lock with 1, and a second instance with 0.
    return 2;
  }
  SetAppDir(ChooseClientAppDir(options_));
  if (options_.auto_start) {
    // The desktop of a fresh log-on settles first.
    std::this_thread::sleep_for(std::chrono::milliseconds(settings_.auto_start_pause_ms));
  }
  CreateFolder(GetAppDir());
  lock_ = std::make_unique<SingleInstanceLock>(GetInstanceLockPath());
  CIniReader ini(GetSettingsIniPath());
  if (!lock_->TryAcquire()) {
    if (!lock_->error().empty()) {
      ReportStartError("无法使用软件目录：" + lock_->error());
      return 1;
    }
    // Another instance runs here: it shows its window, this one ends.
    ini.SetShowWindow("1");
    return 0;
  }
  ini.SetShowWindow("0");

  splash_ = new StartSplash;
  splash_->setAttribute(Qt::WA_DeleteOnClose);
  splash_->show();
  // Begin returns before this fires, so AfterSplash runs only once the event loop has started.
  QTimer::singleShot(settings_.splash_ms, this, &ClientStart::AfterSplash);
  return std::nullopt;
}

void ClientStart::AfterSplash() {
  if (splash_ != nullptr) {
    splash_->close();
  }
  PrepareConfiguration(prompter_, settings_.set_autorun, settings_.executable_path);
  const std::string open_password = GetOpenPass();
  // Without an open password the main window opens at once; otherwise the dialog's accept opens it
  // and its reject ends with 0.
  if (!IsOpenPasswordSet(open_password)) {
    OpenMainWindow();
    return;
  }
  password_dialog_ = new OpenPasswordDialog(open_password);
  password_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(password_dialog_, &OpenPasswordDialog::accepted, this, &ClientStart::OpenMainWindow);
  connect(password_dialog_, &OpenPasswordDialog::rejected, this, [this] { End(0); });
  password_dialog_->show();
}

void ClientStart::OpenMainWindow() {
  MainWindowOptions options;
  options.auto_start = options_.auto_start;
  options.start_scan = settings_.start_scan;
  options.limits = settings_.limits;
  window_ = std::make_unique<MainWindow>(options);
  AttachNotifications(*window_);
  // Emitted before showAtStart, so listeners get the window before it appears.
  emit mainWindowCreated(window_.get());
  window_->showAtStart();
}

void ClientStart::ReportStartError(const std::string& text) {
  // The console gets UTF-8, and the box gets the GBK text as given.
  std::cerr << "KrvSafeUI: " << GbkToUtf8(text) << "\n";
  prompter_.ShowMessage(kCaptionProduct, PromptIcon::Error, text);
}

void ClientStart::End(int exit_code) {
  QCoreApplication::exit(exit_code);
}

}  // namespace krv::gui
