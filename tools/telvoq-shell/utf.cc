/*
 * Converts between UTF-8 and UTF-16, strictly when reading and with replacement when writing.
 * Utf8ToUtf16 decodes one code point at a time with DecodeOne, splits code points above U+FFFF
 * into surrogate pairs, and commits its result only when the whole input has decoded. Utf16ToUtf8
 * joins valid surrogate pairs, replaces unpaired surrogates with U+FFFD, and encodes each code
 * point through AppendUtf8.
 */
#include "utf.h"

#include <cstdint>

namespace shell {
namespace {

// The byte count is chosen by the code point's range; for example, U+AC00 is below 0x10000 and
// becomes E0|0xA, 80|0x30, 80|0x00, which is EA B0 80.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at utf8[*i], advancing *i; false for a malformed sequence.
bool DecodeOne(std::string_view utf8, std::size_t* i, char32_t* cp) {
  // Callers reach this only while *i is less than the size, so reading the lead byte stays in
  // range.
  const auto lead = static_cast<std::uint8_t>(utf8[*i]);
  std::size_t extra;
  char32_t min;
  if (lead < 0x80) {
    *cp = lead;
    ++*i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, min = 0x80, *cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, min = 0x800, *cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, min = 0x10000, *cp = lead & 0x07;
  } else {
    return false;
  }
  // The bytes left, counting the lead, must number at least extra + 1; "\xe2\x82" has 2 bytes left
  // for an extra of 2, so it fails.
  if (utf8.size() - *i <= extra) return false;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<std::uint8_t>(utf8[*i + k]);
    if ((b & 0xC0) != 0x80) return false;
    *cp = (*cp << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. The same test
  // rejects code points above U+10FFFF and encoded surrogates such as ED A0 80.
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return false;
  *i += extra + 1;
  return true;
}

}  // namespace

bool Utf8ToUtf16(std::string_view utf8, std::u16string* out) {
  out->clear();
  std::u16string text;
  // Each UTF-8 byte yields at most one UTF-16 unit, since a four-byte sequence gives two units, so
  // the input size is an upper bound.
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!DecodeOne(utf8, &i, &cp)) return false;
    if (cp < 0x10000) {
      text.push_back(static_cast<char16_t>(cp));
    } else {
      // For example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD800 + 0x3D = D83D and 0xDC00
      // + 0x200 = DE00.
      cp -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  *out = std::move(text);
  return true;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate is joined only when a low surrogate follows it; any other unit in the
    // surrogate range is replaced by U+FFFD below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, &out);
  }
  return out;
}

}  // namespace shell
