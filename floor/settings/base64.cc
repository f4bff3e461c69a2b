/*
 * Decodes and encodes standard base64, and applies each three times over for the login hand-over
 * values. Decoding turns each character into its 6-bit value with Sextet, feeds it into a bit
 * accumulator and emits a byte each time eight bits have gathered. Encoding packs three bytes into
 * 24 bits, writes four alphabet characters and pads the last group. Decode3 stops at the first
 * stage that fails and returns "".
 */
#include "settings/base64.h"

namespace vantrik {
namespace {

// Gives the 6-bit value of one character of the standard alphabet, or -1 for anything else,
// including "=", which Base64Decode strips before it gets here.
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
  // At most two trailing "=" are stripped; a third one stays in the data and fails in Sextet.
  while (data_len > 0 && text[data_len - 1] == '=' && pad < 2) {
    --data_len;
    ++pad;
  }
  // Padding is accepted only when the whole text is a multiple of four long, so "QQ=" fails while
  // "QQ" and "QQ==" both decode to "A".
  if (pad > 0 && text.size() % 4 != 0) return false;
  // A lone character in the last group holds six bits, less than one byte, so no encoder produces
  // that length.
  if (data_len % 4 == 1) return false;
  std::string result;
  result.reserve(data_len * 3 / 4);
  unsigned int acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_len; ++i) {
    int v = Sextet(text[i]);
    if (v < 0) return false;
    // Bits shifted out of the top of acc have already been emitted: each byte is taken from just
    // above the `bits` low bits, and `bits` is at most 12 at that point.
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
  // Each stage's output is the next stage's input, and the short-circuit stops at the first
  // failure.
  if (!Base64Decode(text, &a) || !Base64Decode(a, &b) || !Base64Decode(b, &c)) return "";
  return c;
}

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Handles whole three-byte groups; for example "Man" packs to 0x4D616E and gives the four
  // characters "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned int v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "==", and two leftover bytes give three characters
  // and "=".
  if (rest > 0) {
    unsigned int v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(rest == 2 ? kAlphabet[v >> 6 & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string Encode3(std::string_view bytes) {
  return Base64Encode(Base64Encode(Base64Encode(bytes)));
}

}  // namespace vantrik
