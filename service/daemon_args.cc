/*
 * Turns vantrikd's arguments into one DaemonCommand. --config sets the file, at most one mode flag
 * is allowed, and everything after --sign-in is collected for the sign-in parser, which must
 * report the scripted form. Nothing is written to *command unless every check passes.
 */
#include "daemon_args.h"

#include "service_settings.h"

namespace vantrik {

int ParseDaemonArgs(const std::vector<std::string>& args, DaemonCommand* command, std::string* error) {
  DaemonCommand c;
  c.configFile = kDefaultServiceConfig;
  std::vector<std::string> signIn;
  int modes = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Accepts both "--config FILE" and "--config=FILE"; substr(9) drops "--config=", so
    // "--config=/x.ini" gives "/x.ini". This branch is checked before the sign-in one, so --config
    // is taken even after --sign-in.
    if (a == "--config" || a.rfind("--config=", 0) == 0) {
      std::string value;
      if (a == "--config") {
        if (i + 1 >= args.size()) {
          *error = "--config needs a file";
          return kDaemonArgsBad;
        }
        value = args[++i];
      } else {
        value = a.substr(9);
      }
      // "--config=" with nothing after it is refused, the same as a missing value.
      if (value.empty()) {
        *error = "--config needs a file";
        return kDaemonArgsBad;
      }
      c.configFile = value;
    } else if (a == "--check") {
      c.mode = DaemonMode::kCheck;
      ++modes;
    } else if (a == "--board-url") {
      c.mode = DaemonMode::kBoardUrl;
      ++modes;
    } else if (a == "--help" || a == "-h") {
      c.mode = DaemonMode::kHelp;
      ++modes;
    } else if (a == "--version") {
      c.mode = DaemonMode::kVersion;
      ++modes;
    } else if (a == "--sign-in") {
      c.mode = DaemonMode::kSignIn;
      ++modes;
      // The flag itself goes first in the list handed to the sign-in parser.
      signIn.push_back(a);
    } else if (c.mode == DaemonMode::kSignIn) {
      signIn.push_back(a);  // the sign-in's own options, checked by its parser
    } else {
      *error = "unknown option " + a.substr(0, 64);
      return kDaemonArgsBad;
    }
  }
  // Mode flags are counted rather than compared, so "--check --check" fails too.
  if (modes > 1) {
    *error = "--check, --board-url, --sign-in, --help and --version exclude each other";
    return kDaemonArgsBad;
  }
  if (c.mode == DaemonMode::kSignIn) {
    if (ParseSignInCommand(signIn, &c.signIn, error) != kSignInDone) return kDaemonArgsBad;
    if (c.signIn.mode != SignInMode::kScripted) {
      *error = "--sign-in needs --server, --company, --user and --password-stdin";
      return kDaemonArgsBad;
    }
  }
  *command = c;
  return kDaemonArgsOk;
}

std::string DaemonUsage() {
  return "usage: vantrikd [--config FILE]\n"
         "       vantrikd [--config FILE] --check\n"
         "       vantrikd [--config FILE] --board-url\n"
         "       vantrikd --sign-in --server HOST --company ID --user ID --password-stdin\n"
         "       vantrikd --help | --version\n"
         "The settings file defaults to " + std::string(kDefaultServiceConfig) + ".\n"
         "Files: $STATE_DIRECTORY (board.token, registry/ unless VANTRIK_REGISTRY_DIR is set),\n"
         "$LOGS_DIRECTORY (Monitor_yyyy_mm_dd.log).\n";
}

}  // namespace vantrik
