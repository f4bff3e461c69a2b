// Conversion at the automation boundary, over the platform's whole-text conversions: the
// piecewise fallbacks run only for texts the whole conversion refuses.
#include "ctrl_text.h"

#include "codepage.h"
#include "cti_log.h"

namespace telvoq {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Converts into a throwaway string only to learn whether the whole conversion succeeds.
bool FitsCp949(std::u16string_view text) {
  std::string ignored;
  return platform::Utf16ToCp949(text, &ignored);
}

bool TextIn(const char* lpMember, const char* lpArgument, std::u16string_view text, std::string* out) {
  out->clear();
  if (platform::Utf16ToCp949(text, out)) return true;
  // Drops any partial output the failed conversion may have left, so a refused caller always sees
  // an empty string.
  out->clear();
  ctilog::Line(LOG_ERROR, "CKavlonClientCtrl::%s - %s has no CP949 form, refused", lpMember, lpArgument);
  return false;
}

std::string ToCp949(std::u16string_view text) {
  std::string out;
  if (platform::Utf16ToCp949(text, &out)) return out;
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is converted as one unit, so a character outside the BMP becomes a single
    // '?' rather than two. An unpaired surrogate takes n = 1 and converts alone.
    std::size_t n = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    std::string one;
    out += platform::Utf16ToCp949(text.substr(i, n), &one) ? one : std::string("?");
    i += n - 1;
  }
  return out;
}

std::u16string FromCp949(std::string_view text) {
  std::u16string out;
  if (platform::Cp949ToUtf16(text, &out)) return out;
  out.clear();
  // Bytes below 0x80 are copied as ASCII. Any other byte is tried with the next one and kept only
  // when the pair yields exactly one UTF-16 unit; otherwise one U+FFFD is emitted and a single
  // byte consumed, so the following byte gets its own chance. A high byte in last position always
  // becomes U+FFFD.
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char16_t>(byte));
      ++i;
      continue;
    }
    std::u16string pair;
    if (i + 1 < text.size() && platform::Cp949ToUtf16(text.substr(i, 2), &pair) && pair.size() == 1) {
      out += pair;
      i += 2;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace telvoq
