// telvoq-shell's command line: which control to create (--progid ID or --clsid {GUID}),
// where the commands come from (--script FILE, or standard input), and --help, whose text
// (kUsage) is the tool's manual.
#pragma once

#include <string>

namespace shell {

inline constexpr char kDefaultProgId[] = "KAVLONCLIENT.KavlonClientCtrl.1";

// Exit codes.
inline constexpr int kExitOk = 0;         // quit, or the end of the commands
inline constexpr int kExitStartup = 1;    // bad command line, script or control not available
inline constexpr int kExitBadLine = 2;    // a script line that could not be carried out
inline constexpr int kExitTimeout = 3;    // a script's wait that ran out

extern const char kUsage[];

struct Options {
  std::string control = kDefaultProgId;  // a ProgID, or a class ID in braces
  std::string script;                    // empty: standard input
  bool help = false;
};

// True with *options; false with a one-line reason in *error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

}  // namespace shell
