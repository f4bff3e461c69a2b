// The web board's settings, Config.ini section "WEB BOARD". Without the section, or with
// ENABLED other than 1, nothing of the board is made.
//
//   [WEB BOARD]
//   ENABLED=1          serve the board
//   ADDRESS=127.0.0.1  where it listens: an IPv4 or IPv6 address (0.0.0.0 or :: for every one)
//   PORT=8470          1 to 65535
//   TOKEN=...          16 to 128 of A-Z a-z 0-9 . _ ~ -; empty or missing: the console makes
//                      one and stores it here
//   VIEWERS=50         most screens watching at once, 1 to 1000
//   CERT=board.crt     with KEY=: serve HTTPS and WSS with this certificate (PEM, the chain
//   KEY=board.key      after it) and its private key (PEM, not encrypted); both or neither
//
// Plain C++; the values are ASCII.
#pragma once

#include <string>
#include <string_view>

#include "settings/profile_file.h"

namespace vantrik {

inline constexpr const char* kBoardSection = "WEB BOARD";
constexpr int kBoardDefaultPort = 8470;
constexpr int kBoardDefaultViewers = 50;
constexpr int kBoardMaxViewers = 1000;
constexpr std::size_t kBoardTokenMin = 16;
constexpr std::size_t kBoardTokenMax = 128;

struct BoardSettings {
  bool enabled = false;
  std::string address = "127.0.0.1";
  int port = kBoardDefaultPort;
  std::string token;  // empty: none stored yet
  int maxViewers = kBoardDefaultViewers;
  std::string certFile;  // empty: plain HTTP
  std::string keyFile;
};

constexpr int kBoardSettingsOk = 0;
constexpr int kBoardSettingsBad = -1;

// Reads the section into *settings. A value that is present but wrong gives kBoardSettingsBad
// and *error names it in the console's words (UTF-8), e.g. "PORT=70000: 1부터 65535까지의
// 숫자여야 합니다"; *settings then holds what was read before it.
int ReadBoardSettings(const ProfileFile& profile, BoardSettings* settings, std::string* error);

// Characters and length a token may have.
bool ValidBoardToken(std::string_view token);
// An address the board can listen on: an IPv4 or IPv6 literal.
bool ValidBoardAddress(const std::string& address);
// Whether only this machine can reach an address (127.0.0.0/8, ::1).
bool LoopbackBoardAddress(const std::string& address);
// 32 hexadecimal digits from the kernel's random source; empty when it cannot be read.
std::string MakeBoardToken();

// The token kept in a file of its own (a service's state directory) rather than in the
// settings: read when the file holds a valid one, else made and written there, readable by its
// owner only (0600). 0, or -1 with *error the reason (UTF-8); *made tells a new token.
int LoadOrMakeTokenFile(const std::string& path, std::string* token, bool* made, std::string* error);

// "http://127.0.0.1:8470/" ("https://" with a certificate), with "?token=…" when `token` is not
// empty; IPv6 in brackets, and an address for every interface written as the loopback one,
// which a browser can open.
std::string BoardAddress(const BoardSettings& settings, const std::string& token);

}  // namespace vantrik
