/*
 * Converts text between CP949 and UTF-8 or UTF-16 using iconv. Each public routine first checks
 * whether the input is pure ASCII and, if so, copies it unchanged; otherwise it calls Convert,
 * which opens and closes a descriptor for that single call. UTF-16 code units are packed into
 * little-endian byte pairs before Convert, or unpacked from them after it. Every false return
 * leaves out empty.
 */
#include "codepage.h"

#include <errno.h>
#include <iconv.h>

namespace platform {
namespace {

// Runs one whole conversion; iconv descriptors are cheap enough to open per call here, and
// that keeps the routines free of shared state.
bool Convert(const char* to, const char* from, const char* in, size_t in_len, std::string* out) {
  out->clear();
  // Empty input succeeds with an empty result and never opens a descriptor.
  if (in_len == 0) return true;
  iconv_t cd = iconv_open(to, from);
  // This fails when iconv cannot provide that pair of encodings; out has already been cleared.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The buffer starts at 4 bytes per input byte plus 16, so 10 input bytes give 56.
  std::string result(in_len * 4 + 16, '\0');
  char* src = const_cast<char*>(in);
  size_t src_left = in_len;
  char* dst = result.data();
  size_t dst_left = result.size();
  bool ok = true;
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) continue;
    // Only E2BIG (output full) retries; an invalid or incomplete input sequence ends the
    // conversion with false.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    // Example: with a 56-byte buffer and 6 bytes left, used is 50, the size becomes 112 and
    // dst_left becomes 62. dst is recomputed because resize may move the data.
    size_t used = result.size() - dst_left;
    result.resize(result.size() * 2);
    dst = result.data() + used;
    dst_left = result.size() - used;
  }
  iconv_close(cd);
  if (!ok) return false;
  // Drops the unused tail, so the result holds only the bytes that were converted.
  result.resize(result.size() - dst_left);
  *out = std::move(result);
  return true;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool IsAscii(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

bool Cp949ToUtf8(std::string_view cp949, std::string* out) {
  if (IsAscii(cp949)) {
    out->assign(cp949);
    return true;
  }
  return Convert("UTF-8", "CP949", cp949.data(), cp949.size(), out);
}

bool Utf8ToCp949(std::string_view utf8, std::string* out) {
  if (IsAscii(utf8)) {
    out->assign(utf8);
    return true;
  }
  return Convert("CP949", "UTF-8", utf8.data(), utf8.size(), out);
}

bool Cp949ToUtf16(std::string_view cp949, std::u16string* out) {
  if (IsAscii(cp949)) {
    // Widens each ASCII byte into one char16_t.
    out->assign(cp949.begin(), cp949.end());
    return true;
  }
  std::string bytes;
  out->clear();
  if (!Convert("UTF-16LE", "CP949", cp949.data(), cp949.size(), &bytes)) return false;
  // The low byte comes first: bytes 0x41 then 0xAC give 0xAC41.
  out->resize(bytes.size() / 2);
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return true;
}

bool Utf16ToCp949(std::u16string_view utf16, std::string* out) {
  if (IsAscii(utf16)) {
    out->assign(utf16.begin(), utf16.end());
    return true;
  }
  std::string bytes(utf16.size() * 2, '\0');
  for (size_t i = 0; i < utf16.size(); ++i) {
    // Example: 0xAC00 is stored as 0x00 then 0xAC.
    bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
  }
  return Convert("CP949", "UTF-16LE", bytes.data(), bytes.size(), out);
}

bool Utf16LeBytesToUtf8(std::string_view bytes, std::string* out) {
  // An odd length cannot hold whole UTF-16 units.
  if (bytes.size() % 2 != 0) {
    out->clear();
    return false;
  }
  return Convert("UTF-8", "UTF-16LE", bytes.data(), bytes.size(), out);
}

}  // namespace platform
