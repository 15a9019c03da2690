/*
 * Runs the server binding window. The constructor builds the widgets and fills them from
 * FillBindingForm for the edit target. OK calls Save, which reads the form on the window thread
 * and hands BindServer to a background task with the prompter that exchanges_ gives to workers.
 * The reply step re-enables the inputs, shows the fields as the save left them and accepts unless
 * the outcome is kStayedOpen. While busy_ is set, done refuses every close except the one
 * EndForExit forces.
 */
#include "gui/admin/dialog_add_server.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/admin/admin_widgets.h"
#include "gui/common/background_task.h"
#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

// A default result means the window stays open.
struct SaveResult {
  BindOutcome outcome = BindOutcome::kStayedOpen;
  BindingForm form;  // as the save left it: blanks removed
};

}  // namespace

// Members initialise in declaration order, so exchanges_ exists before services_ is adopted
// through it; moving services_ above exchanges_ would call Adopt on an unbuilt object.
CDialogAddServer::CDialogAddServer(std::string edit_target, AdminServices services,
                                   Prompter& prompter, QWidget* parent)
    : SkinnedDialog(parent),
      edit_target_(std::move(edit_target)),
      exchanges_(this, prompter),
      services_(exchanges_.Adopt(std::move(services))),
      prompter_(&prompter) {
  setFont(DialogFont());
  BuildLayout();
  resize(545, 346);
  // ShowForm writes straight into the edits, so it must come after BuildLayout.
  ShowForm(FillBindingForm(edit_target_));
}

CDialogAddServer::~CDialogAddServer() = default;

void CDialogAddServer::BuildLayout() {
  // An empty edit target means a new binding; the same title goes to the window and to the band.
  const char* title = edit_target_.empty() ? "添加服务器绑定" : "修改服务器绑定";
  setWindowTitle(FromGbk(title));
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->addWidget(MakeTitleBand(this, title));
  auto* outer = new QVBoxLayout;
  outer->setContentsMargins(14, 8, 14, 10);
  window->addLayout(outer, 1);

  auto* connection = new QGridLayout;
  outer->addWidget(MakeGroupCaption("连接信息：", this));
  outer->addLayout(connection);
  address_ = new QLineEdit(this);
  port_ = new QLineEdit(this);
  user_ = new QLineEdit(this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  show_password_ = new QCheckBox(FromGbk("显示"), this);
  const struct {
    const char* label;
    const char* tip;
    QLineEdit* edit;
    const char* hint;
  } rows[] = {
      {"远程地址：", "远程服务器端的公网IP地址。", address_, ""},
      {"连接端口：", "服务端与客户端通信的端口，默认为822。", port_, "与服务器通信端口，默认 822"},
      {"用 户 名：", "认证网站的登陆用户名。", user_, "服务器上添加的允许连接的用户名"},
      {"连接密码：", "认证网站的登陆密码，密码区分大小写。", password_,
       "允许连接用户的密码，区分大小写"},
  };
  int line = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(FromGbk(row.label), this);
    label->setToolTip(FromGbk(row.tip));
    connection->addWidget(label, line, 0);
    connection->addWidget(row.edit, line, 1);
    // Only the password row puts its hint and the show box side by side in the third column.
    if (row.edit == password_) {
      auto* with_box = new QHBoxLayout;
      with_box->addWidget(MakeHint(row.hint, this));
      with_box->addWidget(show_password_);
      connection->addLayout(with_box, line, 2);
    } else {
      connection->addWidget(MakeHint(row.hint, this), line, 2);
    }
    ++line;
  }
  password_->setToolTip(FromGbk("密码区分大小写。"));
  connect(show_password_, &QCheckBox::toggled, this, [this](bool shown) {
    password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    password_->update();
  });

  outer->addWidget(MakeGroupCaption("其他信息：", this));
  auto* other = new QHBoxLayout;
  notify_ip_ = new QCheckBox(FromGbk("IP认证通知"), this);
  notify_login_ = new QCheckBox(FromGbk("后台登陆通知"), this);
  other->addWidget(notify_ip_);
  other->addWidget(notify_login_);
  other->addStretch();
  outer->addLayout(other);
  alias_ = new QLabel(this);
  alias_->setTextFormat(Qt::PlainText);  // the server's note
  outer->addWidget(alias_);
  outer->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = MakeButton("确定", this);
  cancel_ = MakeButton("取消", this);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &CDialogAddServer::Save);
  connect(cancel_, &QPushButton::clicked, this, &CDialogAddServer::reject);
}

void CDialogAddServer::ShowForm(const BindingForm& form) {
  address_->setText(FromGbk(form.address));
  port_->setText(FromGbk(form.port));
  user_->setText(FromGbk(form.user));
  password_->setText(FromGbk(form.password));
  notify_ip_->setChecked(form.notify_ip_auth);
  notify_login_->setChecked(form.notify_admin_login);
  alias_->setText(FromGbk(form.alias_text));
  // The flag is kept so that SetBusy and ReadForm can restore it; an address that can't change
  // keeps its edit disabled.
  address_editable_ = form.address_editable;
  address_->setEnabled(address_editable_);
}

BindingForm CDialogAddServer::ReadForm() const {
  BindingForm form;
  form.address = ToGbk(address_->text());
  form.port = ToGbk(port_->text());
  form.user = ToGbk(user_->text());
  form.password = ToGbk(password_->text());
  form.notify_ip_auth = notify_ip_->isChecked();
  form.notify_admin_login = notify_login_->isChecked();
  form.address_editable = address_editable_;
  return form;
}

void CDialogAddServer::SetBusy(bool busy) {
  busy_ = busy;
  for (QWidget* input : std::initializer_list<QWidget*>{port_, user_, password_, show_password_,
                                                        notify_ip_, notify_login_, ok_, cancel_}) {
    input->setEnabled(!busy);
  }
  // After a save the address edit is re-enabled only when the form allows editing it.
  address_->setEnabled(!busy && address_editable_);
}

void CDialogAddServer::Save() {
  // A second save while one runs is ignored.
  if (busy_) return;
  SetBusy(true);
  // The worker copies all it needs and never touches widgets, which belong to the window thread,
  // so the form is read before the task starts.
  RunInBackground(
      this,
      [form = ReadForm(), target = edit_target_, services = services_,
       prompter = exchanges_.worker_prompter()] {
        SaveResult result;
        result.form = form;
        result.outcome = BindServer(result.form, target, *prompter, services);
        return result;
      },
      [this](const SaveResult& result) {
        SetBusy(false);
        // Only these three fields are written back; the port and the notify boxes keep what was
        // entered.
        address_->setText(FromGbk(result.form.address));
        user_->setText(FromGbk(result.form.user));
        password_->setText(FromGbk(result.form.password));
        if (result.outcome != BindOutcome::kStayedOpen) accept();
      });
}

void CDialogAddServer::EndForExit() {
  exchanges_.Cancel();
  // Calls QDialog::done directly to pass over the busy check in the override below.
  QDialog::done(QDialog::Rejected);
}

void CDialogAddServer::done(int result) {
  // accept and reject both end here, so while a save runs the window stays open.
  if (!CanClose()) return;
  QDialog::done(result);
}

}  // namespace krv::gui
