/*
 * Converts between GBK byte strings and QString by going through UTF-8 in both directions, with
 * the byte conversion left to the foundation codec.
 */
#include "gui/common/gbk_text.h"

#include "foundation/codec.h"

namespace krv::gui {

QString FromGbk(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  // The explicit length keeps any embedded zero bytes.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToGbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QStringList FromGbkList(const std::vector<std::string>& gbk) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(gbk.size()));
  for (const std::string& text : gbk) {
    list.append(FromGbk(text));
  }
  return list;
}

}  // namespace krv::gui
