// The server management window: the sites a server protects, its authorised addresses
// (their places filled in as the lookups answer), protection on and off, extend, delete
// and clear, and the CDN hosts binding. Every exchange runs off the window thread, one
// at a time, with the controls disabled while it runs; the window closes only between
// operations.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "admin/admin_services.h"
#include "admin/management_actions.h"
#include "admin/management_fetch.h"
#include "admin/management_model.h"
#include "gui/admin/dialog_exchanges.h"
#include "gui/common/window_skin.h"
#include "monitor/prompter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace krv::gui {

class CSortListCtrl;
// A place name for the row the rules know as row.
struct LocatedAddress {
  std::size_t row = 0;
  std::string location;
};

class CDialogIplist : public SkinnedDialog {
  Q_OBJECT

 public:
  // The caller checks the target first (CheckManagementTarget).
  CDialogIplist(std::string server, AdminServices services, Prompter& prompter,
                QWidget* parent = nullptr);
  ~CDialogIplist() override;

  // Between operations only: no fetch and no other exchange runs.
  bool CanClose() const;
  bool busy() const;
  // The operations work on a server that answered the last fetch, one at a time.
  bool OperationsAvailable() const;
  // Place names are still being looked up or not yet shown.
  bool locating() const { return !locate_watcher_.isNull(); }

  void Refresh();
  void AddIp();
  void ExtendIp();
  void DeleteIp();
  void ClearIps();
  void SwitchProtection(bool on);
  // The client exits: every exchange still running is given up and the window ends,
  // busy or not.
  void EndForExit();
  void SetCdnBinding(bool bind);
  void done(int result) override;

  // How the add-IP window is opened: modal, with the address to start from. Tests and
  // the main window may replace it; it returns whether the window ended with OK.
  using AddIpOpener = std::function<bool(QWidget* parent, const std::string& prefill)>;
  void SetAddIpOpener(AddIpOpener opener) { open_add_ip_ = std::move(opener); }

  const ManagementModel& model() const { return model_; }
  CSortListCtrl* site_list() const { return sites_; }
  CSortListCtrl* ip_list() const { return ips_; }
  QLabel* status_label() const { return status_; }
  QLabel* server_label() const { return server_label_; }
  QLabel* protection_label() const { return protection_; }
  QLabel* site_count_label() const { return site_count_; }
  QLabel* ip_count_label() const { return ip_count_; }
  QCheckBox* cdn_box() const { return cdn_; }
  QLineEdit* mobiles_edit() const { return mobiles_; }
  QPushButton* refresh_button() const { return refresh_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* clear_button() const { return clear_; }
  QPushButton* protect_on_button() const { return protect_on_; }
  QPushButton* protect_off_button() const { return protect_off_; }
  QMenu* ip_menu() const { return ip_menu_; }

 private:
  void BuildLayout();
  void BuildIpMenu();
  // Every change fetches afresh (force); refresh and the protection switches only when
  // no fetch is scheduled yet.
  void ScheduleFetch(bool force);
  void StartFetch();
  void ShowFetch(const FetchResult& result);
  void ShowView();
  void StartLocating();
  void StopLocating();
  void SetOperationsEnabled(bool enabled);
  void EnableAfterWork();
  void SetStatus(const std::string& text, bool connected);
  // Runs an operation of the management rules off the window thread; after is called
  // on the window thread with its result.
  void RunOperation(std::function<bool(ManagementActions&)> operation,
                    std::function<void(bool)> after);
  bool OpenAddIp(const std::string& prefill);

  std::string server_;
  DialogExchanges exchanges_;
  AdminServices services_;
  // Asked from the workers too: it opens its boxes on the window thread.
  Prompter* prompter_;
  std::shared_ptr<ManagementSession> session_;
  ManagementModel model_;
  bool operation_running_ = false;
  bool fetch_running_ = false;  // until its result is shown
  QTimer fetch_timer_;
  QFuture<LocatedAddress> locating_;
  QPointer<QFutureWatcher<LocatedAddress>> locate_watcher_;
  AddIpOpener open_add_ip_;

  QLabel* server_label_ = nullptr;
  QLabel* protection_ = nullptr;
  QLabel* site_count_ = nullptr;
  QLabel* ip_count_ = nullptr;
  CSortListCtrl* sites_ = nullptr;
  CSortListCtrl* ips_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* protect_on_ = nullptr;
  QPushButton* protect_off_ = nullptr;
  QPushButton* close_ = nullptr;
  QCheckBox* cdn_ = nullptr;
  QCheckBox* notify_add_ip_ = nullptr;
  QCheckBox* notify_login_ = nullptr;
  QCheckBox* notify_change_pass_ = nullptr;
  QCheckBox* notify_protection_ = nullptr;
  QLineEdit* mobiles_ = nullptr;
  QLabel* status_ = nullptr;
  QMenu* ip_menu_ = nullptr;
};

}  // namespace krv::gui
