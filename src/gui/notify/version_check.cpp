/*
 * Starts one update check on a background worker, then shows the result: an OK-only message, or a
 * yes/no question whose yes opens the offered page through the shell. running_ blocks a second
 * start until the result callback clears it. cancel_ is a shared flag that travels into the
 * worker's HTTP timeouts.
 */
#include "gui/notify/version_check.h"

#include <optional>

#include "gui/common/background_task.h"
#include "system/shell_open.h"
#include "system/version_check.h"

namespace krv::gui {

VersionCheck::VersionCheck(Prompter& prompter, ProgramRunner& runner, QObject* parent)
    : QObject(parent),
      prompter_(prompter),
      runner_(runner),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {}

VersionCheck::~VersionCheck() {
  // The flag is held through a shared_ptr copied into the worker's timeouts, so the worker can
  // still read it after this object is freed.
  cancel_->store(true);
}

void VersionCheck::Start(const MakerServices& services) {
  // Returns without a second check while one runs; only the result callback resets running_.
  if (running_) return;
  running_ = true;
  HttpTimeouts timeouts;
  timeouts.cancel = cancel_;
  RunInBackground(
      this, [services, timeouts] { return CheckForNewVersion(services, timeouts); },
      [this](const std::optional<VersionPrompt>& prompt) {
        running_ = false;
        if (prompt) {
          const UserMessage& message = prompt->message;
          if (message.buttons == MessageButtons::Ok) {
            prompter_.ShowMessage(message.caption, PromptIcon::Information, message.text);
          } else if (prompter_.AskYesNo(message.caption, message.text)) {
            OpenWithShell(prompt->page_on_yes, runner_);
          }
        }
        emit finished();
      });
}

}  // namespace krv::gui
