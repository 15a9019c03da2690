/*
 * Asks for the open password and hands each entry, converted to GBK, to gate_, which returns a
 * verdict. Submit disables OK and Cancel while an entry is judged: an accepted entry closes the
 * dialog with accept, a wrong one beeps and after a pause shows a message and enables the buttons
 * again, and the last allowed wrong entry rejects the dialog after that message. A locked verdict
 * disables the field and leaves only the close button. paintEvent fills the title band behind the
 * title label and close button.
 */
#include "gui/monitor/open_password_dialog.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"
#include "gui/common/skin_button.h"
#include "system/product_info.h"

namespace krv::gui {
namespace {

constexpr int kDialogWidth = 360;
constexpr int kDialogHeight = 160;
constexpr int kBandHeight = 30;
// A wrong entry costs a moment before the next one.
constexpr int kWrongEntryPauseMs = 500;
const QColor kBandColour{89, 104, 116};

}  // namespace

OpenPasswordDialog::OpenPasswordDialog(std::string open_password, QWidget* parent)
    : SkinnedDialog(parent), gate_(std::move(open_password)), prompter_(this) {
  setFixedSize(kDialogWidth, kDialogHeight);
  setWindowTitle(FromGbk("Korvan·Tesmo【企业版】"));
  setWindowIcon(QIcon(QStringLiteral(":/krv/krvsafe.svg")));

  auto* title = new QLabel(FromGbk("Korvan·Tesmo【企业版】"), this);
  title->setFont(DialogBoldFont());
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  title->setGeometry(10, 0, 280, kBandHeight);
  close_ = new QPushButton(QStringLiteral("X"), this);
  close_->setObjectName(QStringLiteral("closeButton"));
  close_->setToolTip(FromGbk("关闭窗口"));
  ApplyButtonSkin(close_, ButtonSkin::kOnBanner);
  close_->setGeometry(kDialogWidth - 34, 2, 30, 26);

  auto* prompt = new QLabel(FromGbk("请输入打开密码："), this);
  prompt->setFont(DialogFont());
  prompt->setGeometry(30, 50, 300, 20);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("passwordField"));
  field_->setEchoMode(QLineEdit::Password);
  field_->setGeometry(30, 74, 300, 26);

  ok_ = new QPushButton(FromGbk("确定"), this);
  ok_->setObjectName(QStringLiteral("okButton"));
  cancel_ = new QPushButton(FromGbk("取消"), this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  ApplyButtonSkin(ok_);
  ApplyButtonSkin(cancel_);
  ok_->setGeometry(160, 116, 80, 28);
  cancel_->setGeometry(250, 116, 80, 28);
  ok_->setDefault(true);

  connect(ok_, &QPushButton::clicked, this, &OpenPasswordDialog::Submit);
  connect(field_, &QLineEdit::returnPressed, this, &OpenPasswordDialog::Submit);
  connect(cancel_, &QPushButton::clicked, this, &OpenPasswordDialog::reject);
  connect(close_, &QPushButton::clicked, this, &OpenPasswordDialog::reject);
  field_->setFocus();
}

void OpenPasswordDialog::Submit() {
  // Enter in the field and the OK button both reach Submit; while the buttons are disabled during
  // a pause or after a lock, a further entry is ignored.
  if (!ok_->isEnabled()) {
    return;
  }
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
  const QString entry = field_->text();
  switch (gate_.Check(ToGbk(entry))) {
    case OpenPasswordVerdict::kAccepted:
      accept();
      return;
    case OpenPasswordVerdict::kLocked:
      // Nothing more is accepted; only the close button is left.
      field_->setEnabled(false);
      prompter_.ShowMessage(kCaptionKorvan, PromptIcon::Error, kOpenPasswordSpecialText);
      return;
    case OpenPasswordVerdict::kWrong:
      ReportWrongEntry(false);
      return;
    case OpenPasswordVerdict::kLastWrong:
      ReportWrongEntry(true);
      return;
  }
}

void OpenPasswordDialog::ReportWrongEntry(bool last) {
  QApplication::beep();
  // The beep comes at once and the message half a second later; with this as context, the callback
  // is dropped if the dialog is destroyed first.
  QTimer::singleShot(kWrongEntryPauseMs, this, [this, last] {
    prompter_.ShowMessage(kCaptionKorvan, PromptIcon::Error, kOpenPasswordWrongText);
    if (last) {
      reject();
      return;
    }
    // The wrong entry is cleared and focus returned so the next one can be typed straight away.
    field_->clear();
    ok_->setEnabled(true);
    cancel_->setEnabled(true);
    field_->setFocus();
  });
}

void OpenPasswordDialog::paintEvent(QPaintEvent* event) {
  SkinnedDialog::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(0, 0, width(), kBandHeight, kBandColour);
}

}  // namespace krv::gui
