// The dialogs' fonts name "宋体" as written; on Linux that face is substituted by an
// installed CJK font, so the name stays and the glyphs exist.
#pragma once

#include <QFont>

namespace krv::gui {

// Registers the substitution of "宋体"; call once after the application object exists.
void InstallFontSubstitution();

// 8.8 point, normal weight.
QFont DialogFont();
// 9 point, bold.
QFont DialogBoldFont();

}  // namespace krv::gui
