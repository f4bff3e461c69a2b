/*
 * Converts text between CP949 bytes and QString. Both directions first try the whole text at once
 * through the platform code-page routines. When that fails they fall back to a piece-by-piece
 * pass, so a single bad byte or character is replaced and the rest of the text still converts.
 */
#include "settings/text_cp949.h"

#include "codepage.h"

namespace vantrik {

QString FromCp949(std::string_view bytes) {
  std::string utf8;
  // All-ASCII bytes read the same as Latin-1, so the code-page conversion is skipped.
  if (platform::IsAscii(bytes)) return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
  if (platform::Cp949ToUtf8(bytes, &utf8)) return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
  QString out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += QChar(c);
      ++i;
      continue;
    }
    // The i + 1 test makes sure a second byte exists. A lead byte at the end, or a pair the
    // converter rejects, yields one U+FFFD, and the scan goes on at the next byte.
    if (i + 1 < bytes.size() && platform::Cp949ToUtf8(bytes.substr(i, 2), &utf8)) {
      out += QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
      i += 2;
      continue;
    }
    out += QChar(0xFFFD);
    ++i;
  }
  return out;
}

std::string ToCp949(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::string out;
  if (platform::Utf8ToCp949(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), &out)) {
    return out;
  }
  // Whatever the failed whole-text attempt left in out is discarded.
  out.clear();
  for (QChar ch : text) {
    std::string one;
    const QByteArray u = QString(ch).toUtf8();
    // Each QChar is converted on its own, and any one with no CP949 form becomes '?'.
    if (platform::Utf8ToCp949(std::string_view(u.constData(), static_cast<std::size_t>(u.size())), &one)) {
      out += one;
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace vantrik
