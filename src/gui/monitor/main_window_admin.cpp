// The main window's entries to the administration dialogs (binding, management, add IP).
#include "admin/admin_services.h"
#include "admin/changed_flag.h"
#include "admin/management_fetch.h"
#include "gui/admin/dialog_add_server.h"
#include "gui/admin/dialog_addip.h"
#include "gui/admin/dialog_iplist.h"
#include "gui/monitor/main_window.h"

namespace krv::gui {
namespace {

// Each administration dialog gets the default services, with the window's exchange limits
// replacing theirs.
AdminServices MakeAdminServices(const ExchangeLimits& limits) {
  AdminServices services = MakeDefaultAdminServices();
  services.limits = limits;
  return services;
}

}  // namespace

void MainWindow::openBindingDialog(const std::string& edit_target) {
  CDialogAddServer dialog(edit_target, MakeAdminServices(options_.limits), prompter_, this);
  // exec runs a nested loop; the exiting signal lets exitClient end that loop through EndForExit.
  connect(this, &MainWindow::exiting, &dialog, &CDialogAddServer::EndForExit);
  if (dialog.exec() == QDialog::Accepted) fillServerList();
}

void MainWindow::openManagementDialog(const std::string& address) {
  if (!CheckManagementTarget(address, prompter_)) return;
  // The flag is cleared before the dialog opens, so only changes made during this dialog cause the
  // list to be refilled afterwards.
  SetServerListChanged(false);
  CDialogIplist dialog(address, MakeAdminServices(options_.limits), prompter_, this);
  connect(this, &MainWindow::exiting, &dialog, &CDialogIplist::EndForExit);
  dialog.exec();
  if (IsServerListChanged()) fillServerList();
}

void MainWindow::openAddIpDialog(const std::string& address) {
  // The same target check as management; a failed check opens nothing.
  if (!CheckManagementTarget(address, prompter_)) return;
  CDialogAddip dialog(address, {}, MakeAdminServices(options_.limits), prompter_, this);
  connect(this, &MainWindow::exiting, &dialog, &CDialogAddip::EndForExit);
  dialog.exec();
}

}  // namespace krv::gui
