// The add-IP window: authorises one address on the managed server for 12 hours or for
// good. Opened with an address to extend, or empty, when the server is asked which
// address it sees for this client. Every exchange runs off the window thread.
#pragma once

#include <QTimer>
#include <memory>
#include <string>

#include "admin/admin_services.h"
#include "gui/admin/dialog_exchanges.h"
#include "gui/common/window_skin.h"
#include "monitor/prompter.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace krv::gui {

class CDialogAddip : public SkinnedDialog {
  Q_OBJECT

 public:
  CDialogAddip(std::string server, std::string prefill, AdminServices services, Prompter& prompter,
               QWidget* parent = nullptr);
  ~CDialogAddip() override;

  bool CanClose() const { return !busy_; }
  bool busy() const { return busy_; }
  // The field holds its first content: the given address or the server's answer.
  bool prefilled() const { return prefilled_; }

  void Add();
  void done(int result) override;
  // The client exits: every exchange still running is given up and the window ends,
  // busy or not.
  void EndForExit();

  QLineEdit* address_edit() const { return address_; }
  QRadioButton* twelve_hours_button() const { return twelve_hours_; }
  QRadioButton* forever_button() const { return forever_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  void BuildLayout();
  void AskOwnAddress();
  void SetBusy(bool busy);

  std::string server_;
  DialogExchanges exchanges_;
  AdminServices services_;
  // Asked from the workers too: it opens its boxes on the window thread.
  Prompter* prompter_;
  bool busy_ = false;
  bool prefilled_ = false;
  QTimer prefill_timer_;

  QLineEdit* address_ = nullptr;
  QRadioButton* twelve_hours_ = nullptr;
  QRadioButton* forever_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace krv::gui
