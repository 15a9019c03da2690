/*
 * Builds the about box from a title, an icon, the version, a link and an OK button arranged in
 * nested layouts. Clicking the link opens the about page through the given runner. The dialog is
 * fixed to its layout's size hint, but never smaller than 380×130.
 */
#include "gui/notify/about_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"
#include "system/product_info.h"
#include "system/web_links.h"

namespace krv::gui {
namespace {

constexpr int kIconPixels = 48;

}  // namespace

AboutDialog::AboutDialog(const MakerServices& services, ProgramRunner& runner, QWidget* parent)
    : SkinnedDialog(parent) {
  setWindowTitle(FromGbk("关于 Korvan·Tesmo"));
  setFont(DialogFont());

  auto* title = new QLabel(windowTitle(), this);
  title->setFont(DialogBoldFont());

  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/krv/krvsafe.svg")).pixmap(kIconPixels, kIconPixels));
  icon->setFixedSize(kIconPixels, kIconPixels);

  version_ = new QLabel(FromGbk(std::string("Korvan·Tesmo ") + kProgramVersion + " 版"), this);
  const std::string page = GetWebPageAddress(WebPage::About, services);
  link_ = new LinkLabel(FromGbk(page), this);
  link_->SetTextColour(QColor(0, 0, 238));
  // services is copied into the lambda, but runner is captured by reference, so the runner must
  // outlive the dialog.
  connect(link_, &LinkLabel::clicked, this,
          [&runner, services] { OpenWebPage(WebPage::About, services, runner); });

  ok_ = new QPushButton(FromGbk("确定"), this);
  // As the default button, OK accepts the dialog when Enter is pressed.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(version_);
  texts->addWidget(link_);
  auto* body = new QHBoxLayout;
  body->addWidget(icon, 0, Qt::AlignTop);
  body->addSpacing(12);
  body->addLayout(texts, 1);
  body->addWidget(ok_, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 10, 16, 14);
  layout->addWidget(title);
  layout->addSpacing(8);
  layout->addLayout(body);
  // expandedTo takes the larger value in each dimension; for example, a hint of 350×150 gives a
  // fixed size of 380×150.
  setFixedSize(sizeHint().expandedTo(QSize(380, 130)));
}

}  // namespace krv::gui
