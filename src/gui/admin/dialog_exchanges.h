// The exchanges of one administration dialog share one token of their own. It is
// cancelled when the dialog goes, when the application quits or when the client exits,
// so that no worker keeps the process waiting on a silent server. A worker's prompt that
// comes after the cancel is dropped: nobody is left to answer it, and a box asked of a
// window thread that has stopped would never return.
#pragma once

#include <QMetaObject>
#include <memory>

#include "admin/admin_services.h"
#include "channel/cancel_token.h"
#include "monitor/prompter.h"

class QObject;

namespace krv::gui {

class DialogExchanges {
 public:
  // prompter outlives the dialog (the main window's); dialog is the owner.
  DialogExchanges(QObject* dialog, Prompter& prompter);
  ~DialogExchanges();
  DialogExchanges(const DialogExchanges&) = delete;
  DialogExchanges& operator=(const DialogExchanges&) = delete;

  // services with this dialog's token in place of whatever token they carried.
  AdminServices Adopt(AdminServices services) const;
  // For the workers: they keep their own copy, valid after the dialog is gone.
  const std::shared_ptr<Prompter>& worker_prompter() const { return worker_prompter_; }
  void Cancel() { token_->Cancel(); }
  bool cancelled() const { return token_->IsCancelled(); }

 private:
  std::shared_ptr<CancelToken> token_ = CancelToken::Make();
  std::shared_ptr<Prompter> worker_prompter_;
  QMetaObject::Connection quit_connection_;
};

}  // namespace krv::gui
