/*
 * Turns server text into one plain line: control, format and separator characters become spaces,
 * then the result is clipped with an ellipsis. The byte overload decodes CP949 first.
 */
#include "session/caller_text.h"

#include "settings/text_cp949.h"

namespace desk {

QString PlainField(const QString& text, int maxChars) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const auto cat = c.category();
    const bool blank = cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line ||
                       cat == QChar::Separator_Paragraph || c == QChar(0xFFFC);
    out += blank ? QChar(' ') : c;
  }
  if (maxChars < 1) return QString();
  if (out.size() <= maxChars) return out;
  int keep = maxChars - 1;
  // With maxChars 5, keep is 4; a high surrogate in 4th place drops it to 3, giving four
  // characters with the ellipsis.
  if (keep > 0 && out.at(keep - 1).isHighSurrogate()) --keep;
  return out.left(keep) + QChar(0x2026);
}

QString PlainField(const QByteArray& cp949, int maxChars) {
  return PlainField(vantrik::FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size()))),
                    maxChars);
}

}  // namespace desk
