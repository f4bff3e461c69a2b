// vantrikd's command line:
//   vantrikd [--config FILE]                 run (the default file /etc/vantrik/vantrikd.ini)
//   vantrikd [--config FILE] --check         try each source once, say how each fared; 0 or 1
//   vantrikd [--config FILE] --board-url     print the address that opens the board
//   vantrikd --sign-in --server HOST --company ID --user ID --password-stdin
//                                            write the sign-in hand-over into the registry
//   vantrikd --help | --version
// Plain C++, no I/O.
#pragma once

#include <string>
#include <vector>

#include "settings/sign_in_request.h"

namespace vantrik {

enum class DaemonMode { kRun, kCheck, kBoardUrl, kSignIn, kHelp, kVersion };

struct DaemonCommand {
  DaemonMode mode = DaemonMode::kRun;
  std::string configFile;  // as given, or the default
  SignInCommand signIn;    // kSignIn: the four fields
};

constexpr int kDaemonArgsOk = 0;
constexpr int kDaemonArgsBad = 2;

// `args` without the program's name. kDaemonArgsOk, or kDaemonArgsBad with *error saying why.
int ParseDaemonArgs(const std::vector<std::string>& args, DaemonCommand* command, std::string* error);
std::string DaemonUsage();

}  // namespace vantrik
