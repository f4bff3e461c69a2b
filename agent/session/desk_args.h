// The desk's command line and the texts it takes from outside before the control sees them:
// the server address "HOST[:PORT]", the agent ID, the extension and the password line read
// from standard input. Plain C++, bytes in and out, no exceptions: a bad argument comes back
// as a sentence for the user, and nothing of it reaches the control.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

inline constexpr int kDefaultServerPort = 49700;
// The control reads at most 63 characters of an address and an agent ID fits a 64-byte field
// of the server's records; the extension is the control's 16-bit MSIID.
inline constexpr std::size_t kMaxHostBytes = 63;
inline constexpr std::size_t kMaxAgentIdBytes = 63;
inline constexpr int kMaxExtension = 32767;
inline constexpr std::size_t kMaxPasswordBytes = 127;

struct DeskArgs {
  bool help = false;
  bool signInAtStart = false;  // all four of --server, --agent, --extension, --password-stdin
  std::string host;
  int port = kDefaultServerPort;
  std::string agentId;  // as typed (the terminal's UTF-8)
  int extension = -1;
  std::string configPath;  // --config FILE: the Config.ini whose agent colours the badge uses
  std::string settingsPath;  // --settings FILE: the desk's own settings (desk_settings.h)
};

// "HOST", "HOST:PORT", "[IPV6]", "[IPV6]:PORT" or a bare IPv6 address. False with *why.
bool ParseServerAddress(std::string_view text, std::string* host, int* port, std::string* why);
// 1 to 63 bytes, no control characters and no blank.
bool CheckAgentId(std::string_view text, std::string* why);
// Decimal digits only, 0 to 32767.
bool ParseExtension(std::string_view text, int* extension, std::string* why);

// argv without the program name. False with *why for an unknown option, a missing or bad
// value, or a sign-in that names only some of its four fields.
bool ParseDeskArgs(const std::vector<std::string>& args, DeskArgs* out, std::string* why);

// The first line of `in` without its line end; at most kMaxPasswordBytes bytes, no NUL or
// other control character. False with *why (nothing read, too long, a control character).
bool ReadPasswordLine(std::FILE* in, std::string* password, std::string* why);

// The --help text.
std::string DeskUsage();

}  // namespace desk
