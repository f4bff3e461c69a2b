/*
 * Finds the token a web-board request presents and compares it with the expected one.
 * PresentedToken takes the first non-empty of the query's decoded "token", the trimmed board
 * header and a bearer value; TokenMatches then reads every presented byte whatever differs.
 */
#include "web/board_token.h"

namespace vantrik {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2D" becomes "-", while a "%" without two hex digits after it, such as "%zz" or a trailing
// "%2", is copied unchanged.
std::string Decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Pairs split on "&", then on the first "="; a matching name without "=" yields an empty value.
std::string QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    if (Decoded(key) != name) continue;
    return eq == std::string_view::npos ? std::string() : Decoded(pair.substr(eq + 1));
  }
  return std::string();
}

std::string BearerToken(std::string_view authorization) {
  std::string_view a = Trim(authorization);
  static constexpr std::string_view kWord = "bearer";
  if (a.size() <= kWord.size()) return std::string();
  for (std::size_t i = 0; i < kWord.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != kWord[i]) return std::string();
  }
  if (a[kWord.size()] != ' ' && a[kWord.size()] != '\t') return std::string();
  return std::string(Trim(a.substr(kWord.size())));
}

std::string PresentedToken(std::string_view query, std::string_view boardHeader, std::string_view authorization) {
  std::string token = QueryValue(query, "token");
  if (token.empty()) token = std::string(Trim(boardHeader));
  if (token.empty()) token = BearerToken(authorization);
  return token;
}

// expected is indexed cyclically so each presented byte is read. A length mismatch starts diff at
// 1: "abcd" against "abcdabcd" is false though every XOR is zero.
bool TokenMatches(std::string_view expected, std::string_view presented) {
  if (expected.empty()) return false;
  unsigned char diff = expected.size() == presented.size() ? 0 : 1;
  for (std::size_t i = 0; i < presented.size(); ++i) {
    diff |= static_cast<unsigned char>(presented[i] ^ expected[i % expected.size()]);
  }
  return diff == 0;
}

}  // namespace vantrik
