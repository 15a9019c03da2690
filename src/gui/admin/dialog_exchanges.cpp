/*
 * Gives each administration dialog one cancel token shared by its fetches and its worker prompts.
 * The constructor wraps the caller's prompter in a prompter that falls silent once the token is
 * cancelled, and cancels the token when the application is about to quit. Adopt puts the same
 * token into the services' limits, so exchanges and prompts stop together.
 */
#include "gui/admin/dialog_exchanges.h"

#include <QCoreApplication>
#include <QObject>
#include <utility>

namespace krv::gui {
namespace {

class CancelAwarePrompter : public Prompter {
 public:
  CancelAwarePrompter(std::shared_ptr<CancelToken> token, Prompter& prompter)
      : token_(std::move(token)), prompter_(prompter) {}

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override {
    if (!token_->IsCancelled()) prompter_.ShowMessage(caption, icon, text);
  }
  // Once cancelled, a yes/no question is answered no without being asked, so the worker goes on as
  // if it were declined.
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    return !token_->IsCancelled() && prompter_.AskYesNo(caption, text);
  }

 private:
  std::shared_ptr<CancelToken> token_;
  Prompter& prompter_;
};

}  // namespace

// token_ is declared before worker_prompter_, so the token already exists when the wrapper takes
// its copy.
DialogExchanges::DialogExchanges(QObject* dialog, Prompter& prompter)
    : worker_prompter_(std::make_shared<CancelAwarePrompter>(token_, prompter)) {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    quit_connection_ = QObject::connect(application, &QCoreApplication::aboutToQuit, dialog,
                                        [token = token_] { token->Cancel(); });
  }
}

DialogExchanges::~DialogExchanges() {
  QObject::disconnect(quit_connection_);
  Cancel();
}

AdminServices DialogExchanges::Adopt(AdminServices services) const {
  services.limits.cancel = token_;
  return services;
}

}  // namespace krv::gui
