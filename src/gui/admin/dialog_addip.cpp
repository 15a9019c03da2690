/*
 * Runs the window that authorises an IP address on server_. Without a prefill, a single-shot timer
 * starts AskOwnAddress 200 ms after construction, and that method asks PrefillAddIpAddress in the
 * background and writes the answer into the field. OK starts Add, which runs AddAuthorisedIp off
 * the window thread and accepts only on kAdded. Both tasks share busy_ through SetBusy, so one
 * runs at a time and done refuses to close meanwhile.
 */
#include "gui/admin/dialog_addip.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "admin/add_ip.h"
#include "gui/admin/admin_widgets.h"
#include "gui/common/background_task.h"
#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"

namespace krv::gui {

CDialogAddip::CDialogAddip(std::string server, std::string prefill, AdminServices services,
                           Prompter& prompter, QWidget* parent)
    : SkinnedDialog(parent),
      server_(std::move(server)),
      exchanges_(this, prompter),
      services_(exchanges_.Adopt(std::move(services))),
      prompter_(&prompter) {
  setFont(DialogFont());
  BuildLayout();
  resize(400, 240);
  // Twelve hours is the default; the button group keeps the two choices exclusive.
  twelve_hours_->setChecked(true);
  if (!prefill.empty()) {
    address_->setText(FromGbk(prefill));
    prefilled_ = true;
  } else {
    // The timer is a member, so that done and EndForExit can stop it before it fires.
    prefill_timer_.setSingleShot(true);
    prefill_timer_.setInterval(200);
    connect(&prefill_timer_, &QTimer::timeout, this, &CDialogAddip::AskOwnAddress);
    prefill_timer_.start();
  }
}

CDialogAddip::~CDialogAddip() = default;

void CDialogAddip::BuildLayout() {
  const QString title = FromGbk("添加授权访问的IP地址：");
  setWindowTitle(title);
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->addWidget(MakeTitleBand(this, "添加授权IP"));
  auto* outer = new QVBoxLayout;
  outer->setContentsMargins(14, 8, 14, 10);
  window->addLayout(outer, 1);
  outer->addWidget(MakeGroupCaption("添加授权访问的IP地址：", this));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(FromGbk("IP地址："), this), 0, 0);
  address_ = new QLineEdit(this);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(MakeHint("格式：11.22.33.44", this), 1, 1);
  grid->addWidget(new QLabel(FromGbk("有效期："), this), 2, 0);
  auto* validity = new QHBoxLayout;
  twelve_hours_ = new QRadioButton(FromGbk("12小时"), this);
  forever_ = new QRadioButton(FromGbk("永久"), this);
  auto* group = new QButtonGroup(this);
  group->addButton(twelve_hours_);
  group->addButton(forever_);
  validity->addWidget(twelve_hours_);
  validity->addWidget(forever_);
  validity->addStretch();
  grid->addLayout(validity, 2, 1);
  outer->addLayout(grid);
  outer->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = MakeButton("确定", this);
  cancel_ = MakeButton("取消", this);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &CDialogAddip::Add);
  connect(cancel_, &QPushButton::clicked, this, &CDialogAddip::reject);
}

void CDialogAddip::SetBusy(bool busy) {
  busy_ = busy;
  for (QWidget* input :
       std::initializer_list<QWidget*>{address_, twelve_hours_, forever_, ok_, cancel_}) {
    // Cancel is disabled too, so the title band's close button is the only close request left, and
    // done ignores it.
    input->setEnabled(!busy);
  }
}

void CDialogAddip::AskOwnAddress() {
  // If Add is running when the timer fires, the prefill is skipped for good, since the timer fires
  // once.
  if (busy_) return;
  SetBusy(true);
  RunInBackground(
      this,
      [server = server_, limits = services_.limits, field = ToGbk(address_->text())] {
        return PrefillAddIpAddress(server, "", limits, field);
      },
      [this](const std::string& address) {
        SetBusy(false);
        // The answer replaces the field text; the field was disabled during the request, so
        // nothing could be typed meanwhile.
        address_->setText(FromGbk(address));
        prefilled_ = true;
      });
}

void CDialogAddip::Add() {
  if (busy_) return;
  SetBusy(true);
  // Read before the task starts, since the worker must not touch the radio buttons.
  const IpValidity validity =
      forever_->isChecked() ? IpValidity::kForever : IpValidity::kTwelveHours;
  RunInBackground(
      this,
      [server = server_, address = ToGbk(address_->text()), validity, limits = services_.limits,
       prompter = exchanges_.worker_prompter()] {
        return AddAuthorisedIp(server, address, validity, *prompter, limits);
      },
      [this](AddIpOutcome outcome) {
        SetBusy(false);
        // Any other outcome leaves the window open, its inputs enabled for another try.
        if (outcome == AddIpOutcome::kAdded) accept();
      });
}

void CDialogAddip::EndForExit() {
  exchanges_.Cancel();
  prefill_timer_.stop();
  QDialog::done(QDialog::Rejected);
}

void CDialogAddip::done(int result) {
  if (!CanClose()) return;
  prefill_timer_.stop();
  QDialog::done(result);
}

}  // namespace krv::gui
