/*
 * Builds the shared pieces of the administration windows. Each widget is created with a parent, so
 * Qt deletes it along with that parent, and every caption arrives as GBK text that FromGbk
 * converts.
 */
#include "gui/admin/admin_widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"
#include "gui/common/skin_button.h"

namespace krv::gui {
namespace {

constexpr int kBandHeight = 30;

}  // namespace

QWidget* MakeTitleBand(QDialog* dialog, const char* gbk_title) {
  auto* band = new QWidget(dialog);
  // The object name lets the #titleBand selector colour only the band and not the label and button
  // inside it; WA_StyledBackground makes a plain QWidget paint that background.
  band->setObjectName(QStringLiteral("titleBand"));
  band->setFixedHeight(kBandHeight);
  band->setAttribute(Qt::WA_StyledBackground);
  band->setStyleSheet(QStringLiteral("#titleBand { background-color: rgb(89,104,116); }"));
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(10, 0, 2, 0);
  auto* title = new QLabel(FromGbk(gbk_title), band);
  title->setFont(DialogBoldFont());
  title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // Stretch factor 1 gives the title the free width and pushes the close button to the right edge.
  row->addWidget(title, 1);
  auto* close = new QPushButton(QStringLiteral("X"), band);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setToolTip(FromGbk("关闭窗口"));
  close->setFixedSize(30, 26);
  ApplyButtonSkin(close, ButtonSkin::kOnBanner);
  // reject ends in the dialog's done, so a dialog that overrides done can refuse this close.
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  row->addWidget(close);
  return band;
}

QLabel* MakeGroupCaption(const char* gbk_text, QWidget* parent) {
  auto* label = new QLabel(FromGbk(gbk_text), parent);
  label->setFont(DialogBoldFont());
  return label;
}

QLabel* MakeHint(const char* gbk_text, QWidget* parent) {
  auto* label = new QLabel(FromGbk(gbk_text), parent);
  label->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
  return label;
}

QPushButton* MakeButton(const char* gbk_text, QWidget* parent) {
  auto* button = new QPushButton(FromGbk(gbk_text), parent);
  ApplyButtonSkin(button);
  return button;
}

}  // namespace krv::gui
