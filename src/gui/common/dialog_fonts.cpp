/*
 * Builds the dialogs' fonts on one GBK family name passed through FromGbk, and maps that family to
 * installed CJK faces so that Qt finds glyphs when the named face is missing.
 */
#include "gui/common/dialog_fonts.h"

#include <QStringList>

#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

QString SongTiFamily() {
  return FromGbk("宋体");
}

}  // namespace

void InstallFontSubstitution() {
  QFont::insertSubstitutions(
      SongTiFamily(), {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                       QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("AR PL UMing CN")});
}

QFont DialogFont() {
  // Both fonts name the same family; only their size and weight differ.
  QFont font(SongTiFamily());
  font.setPointSizeF(8.8);
  font.setWeight(QFont::Normal);
  return font;
}

QFont DialogBoldFont() {
  QFont font(SongTiFamily());
  font.setPointSizeF(9.0);
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace krv::gui
