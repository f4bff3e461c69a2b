// The sign-in's reading of outside input: the command line of `vantrik --sign-in`, the
// password line from standard input, and the checks every field passes before anything is
// written to the registry (login_handover.h). Shared by the scripted form and the dialog, so
// both refuse the same input with the same words. No widgets, no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/login_handover.h"

namespace vantrik {

// Exit codes of `vantrik --sign-in ...`.
inline constexpr int kSignInDone = 0;
inline constexpr int kSignInNotWritten = 1;  // the registry store refused the write
inline constexpr int kSignInRefused = 2;     // bad arguments or fields: nothing written

// The longest value the sign-in accepts, in CP949 bytes: far above any real ID or password,
// and far below what would make the registry file or the control's login odd.
inline constexpr std::size_t kMaxFieldBytes = 255;
// The longest host name DNS allows.
inline constexpr std::size_t kMaxServerBytes = 253;
// Standard input is read up to the first line feed or this many bytes, whichever comes first.
inline constexpr std::size_t kMaxPasswordInput = 1024;

enum class SignInMode {
  kConsole,   // no --sign-in: the console as always
  kDialog,    // --sign-in alone: the dialog, then the console
  kScripted,  // --sign-in with all four fields: write and exit, no window
  kHelp,      // --help
  kVersion,   // --version
};

struct SignInCommand {
  SignInMode mode = SignInMode::kConsole;
  std::string server, companyId, loginId;  // as given (the terminal's UTF-8)
  bool passwordFromStdin = false;
  std::vector<std::string> rest;  // Qt's own options (-platform and the like), left to Qt
};

// `args` without the program name. kSignInDone, or kSignInRefused with *error saying why. In
// the console and dialog modes Qt's own options (IsQtOption) go to `rest`; any other argument
// is refused, so a mistyped option never opens a console; in the scripted form every argument
// must be the sign-in's.
int ParseSignInCommand(const std::vector<std::string>& args, SignInCommand* command,
                       std::string* error);

// The password from what standard input gave (at most kMaxPasswordInput bytes were read): its
// first line without the line end. kSignInRefused when the line is longer than that.
int ParsePasswordInput(std::string_view input, std::string* password, std::string* error);

// What is wrong with a field, so the terminal and the dialog can each say it in their words.
enum class SignInField { kServer, kCompany, kLogin, kPassword };
enum class SignInFault { kEmpty, kTooLong, kNotAnAddress, kControl, kBlankAround, kNotCp949 };
struct SignInProblem {
  SignInField field = SignInField::kServer;
  SignInFault fault = SignInFault::kEmpty;
};
// "the login ID is empty", for the terminal.
std::string SignInProblemText(const SignInProblem& problem);

// Checks the four fields, given as UTF-8, and turns them into the CP949 the registry holds.
// Refused (kSignInRefused, *problem saying which field and why): an empty field, a field
// longer than its limit, control characters, a text with no CP949 form, blanks around an ID,
// and a server that is neither an IPv4 or IPv6 address nor a host name. The fields are
// checked in that order and the first fault is reported. *handover is set only when all pass.
int CheckSignInFields(const LoginHandover& utf8, LoginHandover* handover, SignInProblem* problem);

// An IPv4 address, an IPv6 address or a host name (letters, digits, hyphens and dots, labels
// of 1 to 63 characters not starting or ending with a hyphen), at most kMaxServerBytes long.
bool IsServerAddress(std::string_view text);

// The usage text of the sign-in, for --help and refused command lines.
std::string SignInUsage();

// True for an option Qt's application object takes (-platform NAME, -style=NAME, -reverse, and
// their "--" spellings); *takesValue when it takes the next argument as its value.
bool IsQtOption(std::string_view arg, bool* takesValue);

}  // namespace vantrik
