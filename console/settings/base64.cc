/*
 * Decodes standard-alphabet Base64, with or without padding. It rejects any other character, a bad
 * length and nonzero leftover bits; Decode3 decodes three times in a row and gives an empty string
 * if any pass fails.
 */
#include "settings/base64.h"

namespace vantrik {
namespace {

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool Base64Decode(std::string_view text, std::string* out) {
  out->clear();
  std::size_t data_len = text.size();
  std::size_t pad = 0;
  while (data_len > 0 && text[data_len - 1] == '=' && pad < 2) {
    --data_len;
    ++pad;
  }
  if (pad > 0 && text.size() % 4 != 0) return false;
  // A single leftover character carries only 6 bits, too few for a byte.
  if (data_len % 4 == 1) return false;
  std::string result;
  result.reserve(data_len * 3 / 4);
  unsigned int acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_len; ++i) {
    int v = Sextet(text[i]);
    if (v < 0) return false;
    // For example, "TWE=": T and W give 12 bits, which emit 'M' and leave 4. E brings the total to
    // 10, which emits 'a' and leaves 2 zero bits.
    acc = (acc << 6) | static_cast<unsigned int>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // The bits left over must be zero, as an encoder leaves them.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return false;
  *out = std::move(result);
  return true;
}

std::string Decode3(std::string_view text) {
  std::string a, b, c;
  if (!Base64Decode(text, &a) || !Base64Decode(a, &b) || !Base64Decode(b, &c)) return "";
  return c;
}

}  // namespace vantrik
