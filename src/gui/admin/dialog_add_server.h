// The server binding window: a new binding (empty edit target) or a change of the one
// with that address. The save behind OK runs off the window thread; its questions reach
// the person through the prompter while only the worker waits.
#pragma once

#include <memory>
#include <string>

#include "admin/admin_services.h"
#include "admin/server_binding.h"
#include "gui/admin/dialog_exchanges.h"
#include "gui/common/window_skin.h"
#include "monitor/prompter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krv::gui {

class CDialogAddServer : public SkinnedDialog {
  Q_OBJECT

 public:
  CDialogAddServer(std::string edit_target, AdminServices services, Prompter& prompter,
                   QWidget* parent = nullptr);
  ~CDialogAddServer() override;

  // False while the save runs: the window stays open until it has ended.
  bool CanClose() const { return !busy_; }
  bool busy() const { return busy_; }

  void Save();
  void done(int result) override;
  // The client exits: every exchange still running is given up and the window ends,
  // busy or not.
  void EndForExit();

  QLineEdit* address_edit() const { return address_; }
  QLineEdit* port_edit() const { return port_; }
  QLineEdit* user_edit() const { return user_; }
  QLineEdit* password_edit() const { return password_; }
  QCheckBox* show_password_box() const { return show_password_; }
  QCheckBox* notify_ip_box() const { return notify_ip_; }
  QCheckBox* notify_login_box() const { return notify_login_; }
  QLabel* alias_label() const { return alias_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  void BuildLayout();
  void ShowForm(const BindingForm& form);
  BindingForm ReadForm() const;
  void SetBusy(bool busy);

  std::string edit_target_;
  DialogExchanges exchanges_;
  AdminServices services_;
  // Asked from the workers too: it opens its boxes on the window thread.
  Prompter* prompter_;
  bool busy_ = false;
  bool address_editable_ = true;

  QLineEdit* address_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* show_password_ = nullptr;
  QCheckBox* notify_ip_ = nullptr;
  QCheckBox* notify_login_ = nullptr;
  QLabel* alias_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace krv::gui
