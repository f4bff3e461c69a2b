// Fuzzes what the web board reads from outside itself: the token a request presents (the
// query, the board's header, the Authorization header) and the "WEB BOARD" section of
// Config.ini. Input: query, header and authorization on the first three lines, then
// "KEY=VALUE" lines of the section.
//
// Beyond surviving: a presented token is never longer than what carried it; any bytes,
// percent-encoded into a query, read back unchanged; a token matches itself and nothing
// longer or shorter; settings read without error hold only values the board can use (a port
// and viewer count in range, an address that parses, a token of the allowed characters), and
// settings refused say why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "web/board_settings.h"
#include "web/board_token.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "board_request_fuzz: broken: %s\n", what);
    std::abort();
  }
}

std::vector<std::string_view> Lines(std::string_view in) {
  std::vector<std::string_view> lines;
  while (!in.empty()) {
    const std::size_t nl = in.find('\n');
    lines.push_back(in.substr(0, nl));
    if (nl == std::string_view::npos) break;
    in.remove_prefix(nl + 1);
  }
  while (lines.size() < 3) lines.emplace_back();
  return lines;
}

std::string PercentEncoded(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = Lines(in);
  const std::string_view query = lines[0], header = lines[1], authorization = lines[2];

  const std::string presented = vantrik::PresentedToken(query, header, authorization);
  Check(presented.size() <= std::max({query.size(), header.size(), authorization.size()}), "token longer than its carrier");
  Check(vantrik::QueryValue("a=1&token=" + PercentEncoded(header) + "&token=x", "token") == header,
        "percent-encoded bytes read back");
  if (!presented.empty()) {
    Check(vantrik::TokenMatches(presented, presented), "a token matches itself");
    Check(!vantrik::TokenMatches(presented, presented + "x"), "a longer token matches");
    Check(!vantrik::TokenMatches(presented, presented.substr(1)), "a shorter token matches");
  }
  Check(!vantrik::TokenMatches("", presented), "no token lets someone in");

  vantrik::ProfileFile profile;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::size_t eq = lines[i].find('=');
    if (eq == std::string_view::npos) continue;
    profile.WriteString(vantrik::kBoardSection, std::string(lines[i].substr(0, eq)), std::string(lines[i].substr(eq + 1)));
  }
  vantrik::BoardSettings s;
  std::string error;
  if (vantrik::ReadBoardSettings(profile, &s, &error) == vantrik::kBoardSettingsOk) {
    Check(error.empty(), "an error with settings read");
    Check(s.port >= 1 && s.port <= 65535, "port in range");
    Check(s.maxViewers >= 1 && s.maxViewers <= vantrik::kBoardMaxViewers, "viewers in range");
    Check(vantrik::ValidBoardAddress(s.address), "address that parses");
    Check(s.token.empty() || vantrik::ValidBoardToken(s.token), "token of the allowed characters");
    const std::string url = vantrik::BoardAddress(s, s.token);
    for (const char c : url) Check(c > ' ' && c < 0x7F, "an address a browser opens as it is");
  } else {
    Check(!error.empty(), "a refusal says why");
  }
  return 0;
}
