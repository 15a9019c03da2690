// The one tooltip style of every window: shown 100 ms after the mouse rests, visible for
// 30 s, at most 360 pixels wide, dark blue text RGB(0,0,100) on white. Tooltip texts
// are shown as plain text, so a server text in a tooltip never becomes markup.
#pragma once

#include <QApplication>
#include <QString>

namespace krv::gui {

// Installs the style on the application; call once.
void InstallTooltipStyle(QApplication& app);

// The tooltip as it is shown: the plain text escaped, wrapped at the maximum width.
QString MakeTooltipMarkup(const QString& plain_text);

}  // namespace krv::gui
