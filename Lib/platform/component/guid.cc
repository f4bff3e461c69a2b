/*
 * Parses and formats the braced 38-character identifier text; parsing moves one position through
 * the text, using Expect for each literal character and ReadHex for each digit group, and fills a
 * local Guid so the caller's value is written only after everything matched.
 */
#include "guid.h"

#include <cstdio>

namespace component {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at `text[*pos]`.
bool ReadHex(std::string_view text, std::size_t* pos, int digits, std::uint32_t* value) {
  // Fails before reading past the end; a failed read still leaves *pos advanced, which does not
  // matter because every caller then gives up.
  if (*pos + static_cast<std::size_t>(digits) > text.size()) return false;
  std::uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(text[(*pos)++]);
    if (d < 0) return false;
    // Most significant digit first: "4C8E" gives 0x4C8E.
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

bool Expect(std::string_view text, std::size_t* pos, char c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

}  // namespace

bool ParseGuid(std::string_view text, Guid* out) {
  // 1 + 8 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 12 + 1 = 38, so the length check alone rules out trailing
  // text.
  if (text.size() != 38) return false;
  std::size_t pos = 0;
  Guid g;
  std::uint32_t v = 0;
  if (!Expect(text, &pos, '{') || !ReadHex(text, &pos, 8, &g.data1) || !Expect(text, &pos, '-'))
    return false;
  if (!ReadHex(text, &pos, 4, &v) || !Expect(text, &pos, '-')) return false;
  g.data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(text, &pos, 4, &v) || !Expect(text, &pos, '-')) return false;
  g.data3 = static_cast<std::uint16_t>(v);
  for (std::size_t i = 0; i < g.data4.size(); ++i) {
    // data4 spans the last two groups: bytes 0 and 1 come before this hyphen, bytes 2 to 7 after
    // it.
    if (i == 2 && !Expect(text, &pos, '-')) return false;
    if (!ReadHex(text, &pos, 2, &v)) return false;
    g.data4[i] = static_cast<std::uint8_t>(v);
  }
  if (!Expect(text, &pos, '}')) return false;
  *out = g;
  return true;
}

Guid GuidOf(std::string_view text) {
  Guid g;
  // The result is ignored; a failed parse leaves g as its default, the null identifier.
  ParseGuid(text, &g);
  return g;
}

std::string FormatGuid(const Guid& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.data1), static_cast<unsigned>(g.data2),
                static_cast<unsigned>(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3],
                g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

}  // namespace component
