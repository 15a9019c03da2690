/*
 * Drives the server management window on the window thread while every exchange runs on a worker.
 * After a 200 ms single-shot timer, a fetch runs through the shared ManagementSession, and its
 * result goes through the ManagementModel into the two sortable lists. The place names of the
 * addresses are then looked up one at a time on a pool with a single thread, and each one is
 * written into the address column as it arrives. An operation (delete, clear, protection, CDN)
 * builds its own ManagementActions on a worker with the cancel-aware prompter; when it returns,
 * the controls are enabled again and usually a new fetch is scheduled. fetch_running_ and
 * operation_running_ keep a fetch and an operation apart and keep done from closing the window
 * mid-exchange; EndForExit cancels the token and passes over that check.
 */
#include "gui/admin/dialog_iplist.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "gui/admin/admin_widgets.h"
#include "gui/admin/dialog_addip.h"
#include "gui/admin/sort_list_ctrl.h"
#include "gui/common/background_task.h"
#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

// Reads the value with red in the low byte, then green, then blue; e.g. 0x00FF8000 gives
// rgb(0,128,255).
QString CssColour(std::uint32_t colorref) {
  return QStringLiteral("rgb(%1,%2,%3)")
      .arg(colorref & 0xFF)
      .arg((colorref >> 8) & 0xFF)
      .arg((colorref >> 16) & 0xFF);
}

// Copies name and width of each entry of a fixed column table, in order; a width of 0 later hides
// that column in the list.
template <std::size_t N>
std::vector<CSortListCtrl::Column> ListColumns(const std::array<AdminColumn, N>& columns) {
  std::vector<CSortListCtrl::Column> list;
  for (const AdminColumn& column : columns)
    list.push_back({std::string(column.name), column.width});
  return list;
}

// The boxes only show what the server reports, so they are disabled and the user cannot change
// them here.
QCheckBox* MakeShownFlag(const char* text, QWidget* parent) {
  auto* box = new QCheckBox(FromGbk(text), parent);
  box->setEnabled(false);
  return box;
}

// Lookups take turns on a thread of their own: a slow location service never holds up
// a server exchange waiting for a thread of the shared pool.
QThreadPool* LocationPool() {
  // Made once on first use, with the application as parent, so Qt deletes it with the application;
  // the function-local static makes that first creation thread-safe.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool(QCoreApplication::instance());
    made->setMaxThreadCount(1);
    return made;
  }();
  return pool;
}

// Runs on the pool: one lookup after the other, each answer handed over as it comes.
void LocateEach(QPromise<LocatedAddress>& promise, const LocateFunction& locate,
                const std::vector<std::string>& ips) {
  // Each answer carries its row so the window knows which list entry to patch; checking for cancel
  // before each lookup lets StopLocating end the run after the current lookup instead of after the
  // whole list.
  for (std::size_t row = 0; row < ips.size(); ++row) {
    if (promise.isCanceled()) return;
    promise.addResult(LocatedAddress{row, locate(ips[row])});
  }
}

}  // namespace

// services_ is built by exchanges_.Adopt and session_ from services_.limits, so the declaration
// order server_, exchanges_, services_, session_ matters; the session's fetches then carry this
// dialog's token.
CDialogIplist::CDialogIplist(std::string server, AdminServices services, Prompter& prompter,
                             QWidget* parent)
    : SkinnedDialog(parent),
      server_(std::move(server)),
      exchanges_(this, prompter),
      services_(exchanges_.Adopt(std::move(services))),
      prompter_(&prompter),
      session_(std::make_shared<ManagementSession>(server_, services_.limits)),
      model_(server_) {
  setFont(DialogFont());
  BuildLayout();
  BuildIpMenu();
  resize(680, 510);
  // Fills the labels and lists from the model before any reply has come, so the window does not
  // open with stale or unset text.
  ShowView();
  fetch_timer_.setSingleShot(true);
  fetch_timer_.setInterval(200);
  connect(&fetch_timer_, &QTimer::timeout, this, &CDialogIplist::StartFetch);
  // Forced, so the first fetch is always scheduled; it starts when the timer fires 200 ms later.
  ScheduleFetch(true);
}

// Cancelling the future makes LocateEach stop before its next row rather than run on for a window
// that is gone.
CDialogIplist::~CDialogIplist() {
  StopLocating();
}

void CDialogIplist::BuildLayout() {
  setWindowTitle(FromGbk("服务器管理"));
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->addWidget(MakeTitleBand(this, "服务器管理"));
  auto* outer = new QVBoxLayout;
  outer->setContentsMargins(14, 8, 14, 10);
  window->addLayout(outer, 1);

  auto* server_row = new QHBoxLayout;
  server_row->addWidget(new QLabel(FromGbk("服务器IP："), this));
  server_label_ = new QLabel(this);
  // Plain text, so that text shown here is never read as markup.
  server_label_->setTextFormat(Qt::PlainText);
  server_row->addWidget(server_label_, 1);
  outer->addLayout(server_row);

  auto* site_row = new QHBoxLayout;
  site_count_ = MakeGroupCaption("", this);
  protection_ = new QLabel(this);
  protection_->setTextFormat(Qt::PlainText);
  protection_->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
  site_row->addWidget(site_count_);
  site_row->addWidget(protection_, 1);
  outer->addLayout(site_row);
  sites_ = new CSortListCtrl(this);
  sites_->SetColumns(ListColumns(kSiteColumns));
  outer->addWidget(sites_, 2);

  auto* ip_row = new QHBoxLayout;
  ip_count_ = MakeGroupCaption("", this);
  ip_row->addWidget(ip_count_);
  ip_row->addStretch();
  refresh_ = MakeButton("刷 新", this);
  add_ = MakeButton("添加授权IP", this);
  clear_ = MakeButton("清理所有IP", this);
  protect_on_ = MakeButton("开启防护", this);
  protect_off_ = MakeButton("关闭防护", this);
  for (QPushButton* button : {refresh_, add_, clear_, protect_on_, protect_off_}) {
    ip_row->addWidget(button);
  }
  outer->addLayout(ip_row);
  ips_ = new CSortListCtrl(this);
  ips_->SetColumns(ListColumns(kIpColumns));
  outer->addWidget(ips_, 3);
  for (CSortListCtrl* list : {sites_, ips_}) list->rows().SetTextColour(QColor(0, 100, 0));

  auto* notify_row = new QHBoxLayout;
  auto* notify_label = new QLabel(FromGbk("消息通知："), this);
  notify_label->setToolTip(FromGbk("发送后台访问、IP添加等短信到指定的手机。"));
  notify_add_ip_ = MakeShownFlag("添加授权IP", this);
  notify_login_ = MakeShownFlag("成功登陆后台", this);
  notify_change_pass_ = MakeShownFlag("修改WEB认证密码", this);
  notify_protection_ = MakeShownFlag("防护状态变化", this);
  // This flag always shows checked: ShowView sets the other three from the view but never this
  // one.
  notify_protection_->setChecked(true);
  notify_row->addWidget(notify_label);
  for (QCheckBox* box : {notify_add_ip_, notify_login_, notify_change_pass_, notify_protection_}) {
    notify_row->addWidget(box);
  }
  notify_row->addStretch();
  outer->addLayout(notify_row);

  auto* mobile_row = new QHBoxLayout;
  mobile_row->addWidget(new QLabel(FromGbk("接收手机："), this));
  mobiles_ = new QLineEdit(this);
  // Read-only: the numbers come from the view in ShowView.
  mobiles_->setReadOnly(true);
  mobile_row->addWidget(mobiles_, 1);
  cdn_ = new QCheckBox(FromGbk("启用智能解析（CDN）"), this);
  cdn_->setToolTip(FromGbk("适用于使用了CDN的网站。"));
  mobile_row->addWidget(cdn_);
  outer->addLayout(mobile_row);

  auto* bottom = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);  // carries the server's error text
  status_->setAutoFillBackground(true);
  bottom->addWidget(status_, 1);
  close_ = MakeButton("关 闭", this);
  bottom->addWidget(close_);
  outer->addLayout(bottom);

  connect(refresh_, &QPushButton::clicked, this, &CDialogIplist::Refresh);
  connect(add_, &QPushButton::clicked, this, &CDialogIplist::AddIp);
  connect(clear_, &QPushButton::clicked, this, &CDialogIplist::ClearIps);
  connect(protect_on_, &QPushButton::clicked, this, [this] { SwitchProtection(true); });
  connect(protect_off_, &QPushButton::clicked, this, [this] { SwitchProtection(false); });
  // clicked, unlike toggled, fires only on a user click, so the setChecked calls in StartFetch and
  // SetCdnBinding never re-enter SetCdnBinding; the argument is the new checked state.
  connect(cdn_, &QCheckBox::clicked, this, &CDialogIplist::SetCdnBinding);
  // reject ends in the overridden done, so the close button is refused while an exchange runs.
  connect(close_, &QPushButton::clicked, this, &CDialogIplist::reject);
  // ExtendIp checks for itself that operations are available, so a double-click while busy does
  // nothing.
  connect(ips_, &QAbstractItemView::doubleClicked, this, [this] { ExtendIp(); });
}

void CDialogIplist::BuildIpMenu() {
  ip_menu_ = new QMenu(this);
  connect(ip_menu_->addAction(FromGbk("添加IP(&Add)")), &QAction::triggered, this,
          &CDialogIplist::AddIp);
  connect(ip_menu_->addAction(FromGbk("延长该IP")), &QAction::triggered, this,
          &CDialogIplist::ExtendIp);
  connect(ip_menu_->addAction(FromGbk("删除IP")), &QAction::triggered, this,
          &CDialogIplist::DeleteIp);
  connect(ip_menu_->addAction(FromGbk("清理所有IP")), &QAction::triggered, this,
          &CDialogIplist::ClearIps);
  ips_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ips_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // add_ is switched together with the other operation controls, so the menu opens only while
    // operations are enabled.
    if (add_->isEnabled()) ip_menu_->popup(ips_->viewport()->mapToGlobal(at));
  });
}

bool CDialogIplist::CanClose() const {
  // A fetch counts as running until ShowFetch has shown it, even after the session's own work has
  // ended.
  return session_->CanClose() && !fetch_running_ && !operation_running_;
}

bool CDialogIplist::busy() const {
  return session_->busy() || fetch_running_ || operation_running_;
}

void CDialogIplist::SetOperationsEnabled(bool enabled) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{add_, clear_, protect_on_, protect_off_, cdn_}) {
    control->setEnabled(enabled);
  }
}

// After a fetch or an operation: the operations only work on a server that answered.
void CDialogIplist::EnableAfterWork() {
  // Only the operations depend on the connection; refresh and the address list come back either
  // way, so a failed fetch can be retried.
  SetOperationsEnabled(session_->connected());
  refresh_->setEnabled(true);
  ips_->setEnabled(true);
}

void CDialogIplist::SetStatus(const std::string& text, bool connected) {
  status_->setText(FromGbk(text));
  // The text colour tells a connected server from one that did not answer; the background stays
  // the same.
  status_->setStyleSheet(
      QStringLiteral("color: %1; background: %2;")
          .arg(CssColour(connected ? kStatusConnectedColour : kStatusDisconnectedColour),
               CssColour(kStatusBackgroundColour)));
}

// Without force the session may decline, and then nothing else changes here. The timer restarts on
// each call, so several calls within 200 ms lead to one StartFetch.
void CDialogIplist::ScheduleFetch(bool force) {
  refresh_->setEnabled(false);
  if (force) {
    session_->ScheduleFetch();
  } else if (!session_->TryScheduleFetch()) {
    return;
  }
  SetOperationsEnabled(false);
  fetch_timer_.start();
}

void CDialogIplist::StartFetch() {
  // An operation still running pushes the fetch back another 200 ms, again and again until the
  // operation has ended.
  if (operation_running_) {
    fetch_timer_.start();
    return;
  }
  // The CDN box is read afresh through ReadCdnBinding before each fetch, not taken from the
  // server's reply.
  cdn_->setChecked(ReadCdnBinding(server_));
  SetOperationsEnabled(false);
  refresh_->setEnabled(false);
  SetStatus(MakeConnectingStatus(server_), false);
  fetch_running_ = true;
  // The worker holds only a copy of the session pointer and never touches the window; ShowFetch
  // gets the result back.
  RunInBackground(
      this, [session = session_] { return session->RunFetch(); },
      [this](const FetchResult& result) { ShowFetch(result); });
}

void CDialogIplist::ShowFetch(const FetchResult& result) {
  fetch_running_ = false;
  // The status is shown even when the server did not answer, so its error text reaches the user.
  SetStatus(result.status, result.connected);
  if (result.connected) {
    // Lookups from the previous reply are stopped first, since their row numbers index the old
    // address list.
    StopLocating();
    AdminServices shown = services_;
    shown.locate = {};  // looked up off the window thread, below
    model_.ShowReply(session_->TakeReply(), session_->client_address(), shown);
    ShowView();
    StartLocating();
  }
  EnableAfterWork();
}

void CDialogIplist::ShowView() {
  const ManagementView& view = model_.view();
  server_label_->setText(FromGbk(view.server_label));
  protection_->setText(FromGbk(view.protection_label));
  std::vector<SortListModel::Row> sites;
  // Each view row becomes four cells in column order: id, name, path and type for sites; id,
  // address, validity and other for addresses.
  for (const SiteRow& row : view.sites) sites.push_back({row.id, row.name, row.path, row.type});
  sites_->SetRows(std::move(sites));
  std::vector<SortListModel::Row> ips;
  for (const IpRow& row : view.ips) ips.push_back({row.id, row.address, row.validity, row.other});
  ips_->SetRows(std::move(ips));
  notify_add_ip_->setChecked(view.notify_add_ip);
  notify_login_->setChecked(view.notify_login);
  notify_change_pass_->setChecked(view.notify_change_pass);
  mobiles_->setText(FromGbk(view.mobiles));
  site_count_->setText(FromGbk(view.site_count_label));
  ip_count_->setText(FromGbk(view.ip_count_label));
}

void CDialogIplist::StartLocating() {
  const std::vector<IpRow>& rows = model_.view().ips;
  // With no lookup service or no address, nothing runs and locating() stays false.
  if (!services_.locate || rows.empty()) return;
  std::vector<std::string> ips;
  ips.reserve(rows.size());
  for (const IpRow& row : rows) ips.push_back(row.ip);
  // A row number is a position in view().ips, which is also the model row, since ShowView fills
  // the address list in that order.
  locating_ = QtConcurrent::run(LocationPool(), &LocateEach, services_.locate, std::move(ips));
  auto* watcher = new QFutureWatcher<LocatedAddress>(this);
  locate_watcher_ = watcher;
  // resultsReadyAt gives a range of result indexes. Column 1 of that model row is rewritten with
  // the address text the model now holds, and only when ShowIpLocation accepts the place; a sorted
  // view needs no mapping, because SetCell takes model rows.
  connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher](int begin, int end) {
    for (int at = begin; at < end; ++at) {
      const LocatedAddress found = watcher->resultAt(at);
      if (!model_.ShowIpLocation(found.row, found.location)) continue;
      ips_->rows().SetCell(static_cast<int>(found.row), 1, model_.view().ips[found.row].address);
    }
  });
  // The watcher deletes itself when the run ends, which clears locate_watcher_ through QPointer
  // and so ends locating().
  connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
  watcher->setFuture(locating_);
}

void CDialogIplist::StopLocating() {
  // Cancel asks LocateEach to stop before its next row; deleting the watcher drops results not yet
  // shown, so no row is patched from an old run. Deleting a null pointer when nothing runs does
  // nothing.
  locating_.cancel();
  delete locate_watcher_.data();
}

bool CDialogIplist::OperationsAvailable() const {
  // busy covers the session, a fetch and an operation alike.
  return !busy() && session_->connected();
}

void CDialogIplist::RunOperation(std::function<bool(ManagementActions&)> operation,
                                 std::function<void(bool)> after) {
  // While busy or disconnected, the operation is dropped silently and after is never called.
  if (!OperationsAvailable()) return;
  operation_running_ = true;
  SetOperationsEnabled(false);
  refresh_->setEnabled(false);
  ips_->setEnabled(false);
  RunInBackground(
      this,
      [server = server_, services = services_, prompter = exchanges_.worker_prompter(),
       operation = std::move(operation)] {
        // A new ManagementActions is built for each operation, on the worker.
        ManagementActions actions(server, *prompter, services);
        return operation(actions);
      },
      [this, after = std::move(after)](bool result) {
        operation_running_ = false;
        EnableAfterWork();
        after(result);
      });
}

void CDialogIplist::Refresh() {
  ScheduleFetch(false);
}

bool CDialogIplist::OpenAddIp(const std::string& prefill) {
  // A replaced opener is used instead of the real window. Otherwise the add window runs modally as
  // a child of this one, which is how EndForExit finds it.
  if (open_add_ip_) return open_add_ip_(this, prefill);
  CDialogAddip dialog(server_, prefill, services_, *prompter_, this);
  return dialog.exec() == QDialog::Accepted;
}

void CDialogIplist::AddIp() {
  if (!OperationsAvailable()) return;
  // An empty prefill lets the add window ask the server for this client's address; a fetch is
  // forced only when it ends with OK.
  if (OpenAddIp({})) ScheduleFetch(true);
}

void CDialogIplist::ExtendIp() {
  if (!OperationsAvailable()) return;
  // SelectedRow gives a model row, so sorting the list does not change which address is taken as
  // the start.
  const std::string prefill = MakeExtendPrefill(model_.view(), ips_->SelectedRow());
  if (OpenAddIp(prefill)) ScheduleFetch(true);
}

void CDialogIplist::DeleteIp() {
  const int row = ips_->SelectedRow();
  // No selection (-1), or a row past the model's address list, does nothing.
  if (row < 0 || static_cast<std::size_t>(row) >= model_.view().ips.size()) return;
  // The address text is copied now, so the worker uses this copy even if the list is filled again
  // meanwhile.
  const std::string cell = model_.view().ips[static_cast<std::size_t>(row)].address;
  RunOperation([cell](ManagementActions& actions) { return actions.DeleteIp(cell); },
               [this](bool sent) {
                 if (sent) ScheduleFetch(true);
               });
}

void CDialogIplist::ClearIps() {
  RunOperation([](ManagementActions& actions) { return actions.ClearIps(); },
               [this](bool sent) {
                 if (sent) ScheduleFetch(true);
               });
}

void CDialogIplist::SwitchProtection(bool on) {
  RunOperation([on](ManagementActions& actions) { return actions.SwitchProtection(on); },
               [this](bool sent) {
                 if (sent) ScheduleFetch(false);
               });
}

void CDialogIplist::SetCdnBinding(bool bind) {
  // The state before the click is read from the record, because by now the box already shows the
  // new state.
  const bool was_bound = ReadCdnBinding(server_);
  if (!OperationsAvailable()) {
    // Not available: the click is undone on the box and nothing is sent.
    cdn_->setChecked(was_bound);
    return;
  }
  RunOperation([was_bound, bind](
                   ManagementActions& actions) { return actions.SetCdnBinding(was_bound, bind); },
               // The box shows what the record holds: unchanged when anything failed.
               [this](bool) { cdn_->setChecked(ReadCdnBinding(server_)); });
}

void CDialogIplist::EndForExit() {
  // An add-IP window opened from here runs its own modal loop inside this one's.
  for (CDialogAddip* add_ip : findChildren<CDialogAddip*>()) add_ip->EndForExit();
  // Cancelling first makes running workers give up and their prompts fall silent; QDialog::done is
  // then called directly, past the CanClose check in done.
  exchanges_.Cancel();
  fetch_timer_.stop();
  StopLocating();
  QDialog::done(QDialog::Rejected);
}

void CDialogIplist::done(int result) {
  // While anything runs, every close is refused, whether it comes from the button, Escape or the
  // window frame, and the window stays open.
  if (!CanClose()) return;
  fetch_timer_.stop();
  StopLocating();
  QDialog::done(result);
}

}  // namespace krv::gui
