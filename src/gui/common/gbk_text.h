// The one boundary between the rules' GBK text and Qt's QString. Every narrow literal of
// the windows is GBK too (they are compiled like the rules), so a Chinese literal reaches
// Qt only through FromGbk.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace krv::gui {

QString FromGbk(std::string_view gbk);
// Characters that GBK lacks become "?".
std::string ToGbk(const QString& text);
QStringList FromGbkList(const std::vector<std::string>& gbk);

}  // namespace krv::gui
