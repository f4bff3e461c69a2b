/*
 * Checks the desk's command line and outside texts byte by byte before anything is kept.
 * ParseDeskArgs walks the arguments once and hands each value to ParseServerAddress (which uses
 * ParsePort and CheckHost), CheckAgentId or ParseExtension. A failing helper fills *why and
 * returns false, which is passed straight up. ReadPasswordLine reads the password from a stream on
 * its own, and DeskUsage gives the help text describing these rules.
 */
#include "session/desk_args.h"

#include <algorithm>

namespace desk {
namespace {

// Flags bytes below 0x20 and DEL; bytes of 0x80 and above pass, so UTF-8 text such as a Korean
// agent ID is not refused.
bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

bool ParsePort(std::string_view text, int* port, std::string* why) {
  // Capping the digits at five keeps the sum under 100000, so it cannot overflow an int; "0" and
  // "65536" are then refused by the range check.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *why = "the port must be a number from 1 to 65535";
    return false;
  }
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value < 1 || value > 65535) {
    *why = "the port must be a number from 1 to 65535";
    return false;
  }
  *port = value;
  return true;
}

bool CheckHost(std::string_view host, std::string* why) {
  if (host.empty()) {
    *why = "the server address has no host";
    return false;
  }
  if (host.size() > kMaxHostBytes) {
    *why = "the server's host is longer than 63 characters";
    return false;
  }
  // A host name, an IPv4 address or an IPv6 address (with a zone after "%").
  const bool allowed = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || c == '%';
  });
  if (!allowed) {
    *why = "the server's host may hold only letters, digits and . - _ : %";
    return false;
  }
  return true;
}

}  // namespace

bool ParseServerAddress(std::string_view text, std::string* host, int* port, std::string* why) {
  std::string_view name = text;
  int number = kDefaultServerPort;
  // For "[::1]:5000" close is 4, so name is "::1" and rest is ":5000"; "[]" leaves an empty name
  // that CheckHost refuses.
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      *why = "the server address opens \"[\" without closing it";
      return false;
    }
    name = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        *why = "after \"]\" only \":PORT\" may follow";
        return false;
      }
      if (!ParsePort(rest.substr(1), &number, why)) return false;
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    const auto colon = text.find(':');
    name = text.substr(0, colon);
    // An empty port as in "host:" is refused here rather than falling back to the default.
    if (!ParsePort(text.substr(colon + 1), &number, why)) return false;
  }
  if (!CheckHost(name, why)) return false;
  *host = std::string(name);
  *port = number;
  return true;
}

bool CheckAgentId(std::string_view text, std::string* why) {
  if (text.empty()) {
    *why = "the agent ID is empty";
    return false;
  }
  if (text.size() > kMaxAgentIdBytes) {
    *why = "the agent ID is longer than 63 bytes";
    return false;
  }
  // Only the ASCII space is tested here; a tab or other control byte is caught by HasControl.
  if (HasControl(text) || text.find(' ') != std::string_view::npos) {
    *why = "the agent ID holds a blank or a control character";
    return false;
  }
  return true;
}

bool ParseExtension(std::string_view text, int* extension, std::string* why) {
  // As in ParsePort, the five-digit cap keeps the sum from overflowing. Leading zeros are allowed,
  // so "00042" gives 42.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *why = "the extension must be a number from 0 to 32767";
    return false;
  }
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value > kMaxExtension) {
    *why = "the extension must be a number from 0 to 32767";
    return false;
  }
  *extension = value;
  return true;
}

bool ParseDeskArgs(const std::vector<std::string>& args, DeskArgs* out, std::string* why) {
  // Results go into a local copy so *out stays untouched when any argument fails.
  DeskArgs parsed;
  bool server = false, agent = false, extension = false, password = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool inlineValue = false;
    // Only a "--" option splits at the first "=": "--server=h:1" gives option "--server" and value
    // "h:1", while "-h=1" stays whole and is refused as unknown.
    if (option.rfind("--", 0) == 0) {
      if (const auto eq = option.find('='); eq != std::string::npos) {
        value = option.substr(eq + 1);
        option.resize(eq);
        inlineValue = true;
      }
    }
    // Uses the inline value, else consumes the next argument and moves i past it. An inline empty
    // value such as "--agent=" is accepted here and left to the option's own check.
    auto take = [&](std::string* into) {
      if (inlineValue) {
        *into = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *why = option + " needs a value";
        return false;
      }
      *into = args[++i];
      return true;
    };
    if (option == "--help" || option == "-h") {
      parsed.help = true;
    } else if (option == "--server") {
      std::string text;
      if (!take(&text)) return false;
      if (!ParseServerAddress(text, &parsed.host, &parsed.port, why)) return false;
      server = true;
    } else if (option == "--agent") {
      if (!take(&parsed.agentId)) return false;
      if (!CheckAgentId(parsed.agentId, why)) return false;
      agent = true;
    } else if (option == "--extension") {
      std::string text;
      if (!take(&text)) return false;
      if (!ParseExtension(text, &parsed.extension, why)) return false;
      extension = true;
    } else if (option == "--password-stdin" && !inlineValue) {
      password = true;
    } else if (option == "--config") {
      if (!take(&parsed.configPath)) return false;
      if (parsed.configPath.empty() || HasControl(parsed.configPath)) {
        *why = "--config needs a file name";
        return false;
      }
    } else if (option == "--settings") {
      if (!take(&parsed.settingsPath)) return false;
      if (parsed.settingsPath.empty() || HasControl(parsed.settingsPath)) {
        *why = "--settings needs a file name";
        return false;
      }
    } else if (option == "--password") {
      *why = "a password is never taken from the arguments (others can read them): use --password-stdin";
      return false;
    } else {
      *why = "unknown argument: " + (HasControl(args[i]) ? std::string("(with control characters)") : args[i]);
      return false;
    }
  }
  // A repeated option sets its flag once, and its last value wins. Giving only --server and
  // --agent makes 2, which is refused unless --help is also present; 0 opens the dialog and 4
  // signs in at start.
  const int given = int(server) + int(agent) + int(extension) + int(password);
  if (given != 0 && given != 4 && !parsed.help) {
    *why = "signing in at start needs all of --server, --agent, --extension and --password-stdin";
    return false;
  }
  parsed.signInAtStart = given == 4;
  *out = parsed;
  return true;
}

bool ReadPasswordLine(std::FILE* in, std::string* password, std::string* why) {
  std::string line;
  bool ended = false, tooLong = false;
  // The whole first line is read, so that a long one is refused rather than cut; only its
  // first bytes are kept.
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\n') {
      ended = true;
      break;
    }
    // Once 128 bytes are held, further bytes up to the newline are still read but dropped, so the
    // stream is left just after this line.
    if (line.size() > kMaxPasswordBytes) {
      tooLong = true;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
  // A trailing CR from a CRLF line end is dropped before the length test, so 127 bytes plus CR
  // passes.
  if (!line.empty() && line.back() == '\r' && !tooLong) line.pop_back();
  // Only end of input before any byte is refused here; an empty line that ends with a newline
  // passes as an empty password.
  if (line.empty() && !ended) {
    *why = "no password came on standard input";
    return false;
  }
  // A line of exactly 128 bytes never sets tooLong, because the loop drops only bytes past the
  // 128th, so the size test catches it.
  if (tooLong || line.size() > kMaxPasswordBytes) {
    *why = "the password on standard input is longer than 127 bytes";
    return false;
  }
  if (HasControl(line)) {
    *why = "the password on standard input holds a control character";
    return false;
  }
  *password = line;
  return true;
}

// The numbers in this text repeat kDefaultServerPort and kMaxExtension rather than being built
// from them, so changing either constant needs this text changed too.
std::string DeskUsage() {
  return "usage: vantrik-agent [--config FILE] [--settings FILE]\n"
         "       vantrik-agent --server HOST[:PORT] --agent ID --extension EXT --password-stdin\n"
         "                     [--config FILE] [--settings FILE]\n"
         "\n"
         "Without arguments the desk opens its sign-in dialog. With the four sign-in options it signs in\n"
         "at start: the password is the first line of standard input, never an argument.\n"
         "  --server HOST[:PORT]  the CTI server (port 49700 when none is given; [IPV6]:PORT)\n"
         "  --agent ID            the agent ID\n"
         "  --extension EXT       the agent's extension (0 to 32767)\n"
         "  --password-stdin      read the password from standard input\n"
         "  --config FILE         the Config.ini whose agent colours the state badge uses\n"
         "                        (default: the console's, as it finds it)\n"
         "  --settings FILE       the desk's own settings: wrap-up time and codes\n"
         "                        (default: ~/.config/vantrik/vantrik-agent.ini, else\n"
         "                        /etc/xdg/vantrik/vantrik-agent.ini)\n";
}

}  // namespace desk
