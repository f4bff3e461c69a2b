/*
 * Checks the sign-in's outside input. ParseSignInCommand sorts the command line into a mode, the
 * three value options and Qt's options, and ParsePasswordInput takes the first line of standard
 * input. CheckSignInFields checks server, company, login and password in that order, converting
 * the last three from UTF-8 to CP949 and stopping at the first fault. SignInProblem carries which
 * field failed and why, and SignInProblemText words it for the terminal.
 */
#include "settings/sign_in_request.h"

#include <arpa/inet.h>

#include "codepage.h"

namespace vantrik {
namespace {

// Pairs an option name with a pointer to the SignInCommand member it fills, so one loop handles
// all value options.
struct Option {
  const char* name;
  std::string SignInCommand::*value;  // null: a flag
};

constexpr Option kValueOptions[] = {
    {"--server", &SignInCommand::server},
    {"--company", &SignInCommand::companyId},
    {"--user", &SignInCommand::loginId},
};

// Bytes below 0x20 and DEL count. Bytes of 0x80 and above pass, so multibyte UTF-8 is allowed.
bool HasControl(std::string_view text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsHostLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// For "db-1.example.com.", the final dot goes and the labels "db-1", "example" and "com" pass.
// "a..b" fails on its empty label and "-a.com" on the leading hyphen.
bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > kMaxServerBytes) return false;
  if (text.back() == '.') text.remove_suffix(1);  // a fully qualified name's root
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // With no dot left, npos as the length takes the rest of the text.
    std::string_view label = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsHostLabelChar(c)) return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A name of digits and dots only would be a mistyped IPv4 address ("10.0.0.300").
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != '.') return true;
  }
  return false;
}

// One field: UTF-8 in, CP949 out.
bool CheckField(SignInField field, std::string_view utf8, bool trimmed, std::string* out,
                SignInProblem* problem) {
  problem->field = field;
  // The length is checked before the conversion too, so a huge argument costs nothing.
  if (utf8.empty()) {
    problem->fault = SignInFault::kEmpty;
  } else if (utf8.size() > kMaxFieldBytes * 3) {
    problem->fault = SignInFault::kTooLong;
  } else if (HasControl(utf8)) {
    problem->fault = SignInFault::kControl;
  } else if (trimmed && (IsBlank(utf8.front()) || IsBlank(utf8.back()))) {
    problem->fault = SignInFault::kBlankAround;
  } else {
    std::string cp949;
    if (!platform::Utf8ToCp949(utf8, &cp949)) {
      problem->fault = SignInFault::kNotCp949;
    } else if (cp949.size() > kMaxFieldBytes) {
      problem->fault = SignInFault::kTooLong;
    } else {
      *out = std::move(cp949);
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsServerAddress(std::string_view text) {
  if (text.empty() || text.size() > kMaxServerBytes) return false;
  const std::string s(text);
  unsigned char buf[16];
  if (inet_pton(AF_INET, s.c_str(), buf) == 1) return true;
  if (inet_pton(AF_INET6, s.c_str(), buf) == 1) return true;
  return IsHostName(text);
}

std::string SignInUsage() {
  return "usage: vantrik [--sign-in] [Qt options such as -platform NAME]\n"
         "       vantrik --sign-in --server HOST --company ID --user ID --password-stdin\n"
         "       vantrik --help | --version\n"
         "\n"
         "  --sign-in          write the administrator's login for the console (the dialog),\n"
         "                     then start the console\n"
         "  --server HOST      with the four fields: write them without a window and exit;\n"
         "  --company ID       the password is the first line of standard input\n"
         "  --user ID\n"
         "  --password-stdin\n"
         "  --help             this text\n"
         "  --version          the console's version\n"
         "\n"
         "Exit codes of the scripted form: 0 written, 2 refused (nothing written), 1 the\n"
         "registry could not be written.\n";
}

bool IsQtOption(std::string_view arg, bool* takesValue) {
  // Qt's application object reads these (and their "--" spellings) before anything else.
  static constexpr std::string_view kWithValue[] = {
      "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
      "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title",
      "visual", "ncols", "cmap"};
  static constexpr std::string_view kFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                                "qmljsdebugger"};
  *takesValue = false;
  if (arg.size() < 2 || arg[0] != '-') return false;
  // "-style" and "--style" both give the name "style". "-style=fusion" carries its value inline,
  // so takesValue stays false.
  std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
  const std::size_t eq = name.find('=');
  const bool inlineValue = eq != std::string_view::npos;
  if (inlineValue) name = name.substr(0, eq);
  for (std::string_view o : kWithValue) {
    if (name == o) {
      *takesValue = !inlineValue;
      return true;
    }
  }
  for (std::string_view o : kFlags) {
    if (name == o) return true;
  }
  return false;
}

int ParseSignInCommand(const std::vector<std::string>& args, SignInCommand* command,
                       std::string* error) {
  SignInCommand cmd;
  bool signIn = false, help = false, version = false, anyField = false;
  // seen[k] marks each value option given, to refuse repeats and to require all three in the
  // scripted form.
  bool seen[std::size(kValueOptions)] = {};
  std::vector<std::string> unknown;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--sign-in") {
      if (signIn) {
        *error = "--sign-in is given twice";
        return kSignInRefused;
      }
      signIn = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    if (arg == "--password-stdin") {
      if (cmd.passwordFromStdin) {
        *error = "--password-stdin is given twice";
        return kSignInRefused;
      }
      cmd.passwordFromStdin = true;
      anyField = true;
      continue;
    }
    // Any --password spelling ends parsing at once with the same message, whatever else follows.
    if (arg == "--password" || arg.rfind("--password=", 0) == 0) {
      // Never echo the value: it would be in the terminal's history already, but not in logs.
      *error = "the password is read from standard input only (--password-stdin)";
      return kSignInRefused;
    }
    bool matched = false;
    for (std::size_t k = 0; k < std::size(kValueOptions); ++k) {
      const std::string name = kValueOptions[k].name;
      std::string value;
      if (arg == name) {
        if (i + 1 >= args.size()) {
          *error = name + " needs a value";
          return kSignInRefused;
        }
        // The next argument is taken even when it starts with a dash: "--user --help" sets the
        // login ID to "--help".
        value = args[++i];
      } else if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
      } else {
        continue;
      }
      if (seen[k]) {
        *error = name + " is given twice";
        return kSignInRefused;
      }
      seen[k] = true;
      cmd.*kValueOptions[k].value = std::move(value);
      anyField = true;
      matched = true;
      break;
    }
    if (matched) continue;
    bool takesValue = false;
    // A value-taking Qt option brings its value into unknown with it, so "-platform --sign-in"
    // never turns on --sign-in.
    if (IsQtOption(arg, &takesValue) && takesValue && i + 1 < args.size()) {
      unknown.push_back(arg);
      unknown.push_back(args[++i]);
      continue;
    }
    unknown.push_back(arg);
  }
  // Help and version win over any mix of fields or unknown arguments parsed so far, and help wins
  // when both are given. Errors returned inside the loop still come first.
  if (help || version) {
    cmd.mode = help ? SignInMode::kHelp : SignInMode::kVersion;
    *command = std::move(cmd);
    return kSignInDone;
  }
  // Any field option means the scripted form. All three value options and --password-stdin are
  // then required, and no other argument, not even a Qt option, is allowed.
  if (anyField) {
    if (!signIn) {
      *error = "--server, --company, --user and --password-stdin go with --sign-in";
      return kSignInRefused;
    }
    for (std::size_t k = 0; k < std::size(kValueOptions); ++k) {
      if (!seen[k]) {
        *error = std::string("--sign-in without a window needs ") + kValueOptions[k].name;
        return kSignInRefused;
      }
    }
    if (!cmd.passwordFromStdin) {
      *error = "--sign-in without a window needs --password-stdin";
      return kSignInRefused;
    }
    if (!unknown.empty()) {
      *error = "unknown argument: " + unknown.front();
      return kSignInRefused;
    }
    cmd.mode = SignInMode::kScripted;
  } else {
    // Walks unknown in order and skips each Qt option's value: ["-platform", "offscreen"] passes,
    // while ["-foo"] is refused.
    for (std::size_t k = 0; k < unknown.size(); ++k) {
      bool takesValue = false;
      if (!IsQtOption(unknown[k], &takesValue)) {
        *error = "unknown option: " + unknown[k];
        return kSignInRefused;
      }
      if (takesValue) ++k;  // its value, whatever it looks like
    }
    cmd.mode = signIn ? SignInMode::kDialog : SignInMode::kConsole;
    cmd.rest = std::move(unknown);
  }
  *command = std::move(cmd);
  return kSignInDone;
}

int ParsePasswordInput(std::string_view input, std::string* password, std::string* error) {
  // A full kMaxPasswordInput bytes with no line feed means the line may go on. A shorter input
  // without a line feed is the whole password.
  std::size_t end = input.find('\n');
  if (end == std::string_view::npos) {
    if (input.size() >= kMaxPasswordInput) {
      *error = "the password line is longer than " + std::to_string(kMaxPasswordInput) + " bytes";
      return kSignInRefused;
    }
    end = input.size();
  }
  std::string_view line = input.substr(0, end);
  // A CRLF line end loses its CR too: "secret\r\n" gives "secret". An empty first line gives an
  // empty password, which CheckSignInFields refuses.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  *password = std::string(line);
  return kSignInDone;
}

std::string SignInProblemText(const SignInProblem& problem) {
  static constexpr const char* kFields[] = {"the server address", "the company ID", "the login ID",
                                            "the password"};
  // field indexes kFields by the enum's order: server, company, login, password.
  std::string text = kFields[static_cast<int>(problem.field)];
  switch (problem.fault) {
    case SignInFault::kEmpty: return text + " is empty";
    case SignInFault::kTooLong:
      // The server's limit is 253; every other field's is 255.
      return text + " is longer than " +
             std::to_string(problem.field == SignInField::kServer ? kMaxServerBytes : kMaxFieldBytes) +
             " bytes";
    case SignInFault::kNotAnAddress: return text + " is neither an IP address nor a host name";
    case SignInFault::kControl: return text + " holds a control character";
    case SignInFault::kBlankAround: return text + " starts or ends with a blank";
    case SignInFault::kNotCp949:
      return text + " is not text the console can store (UTF-8 with a CP949 form)";
  }
  // Reached only for a fault value outside the enum's named ones.
  return text + " is refused";
}

int CheckSignInFields(const LoginHandover& utf8, LoginHandover* handover, SignInProblem* problem) {
  LoginHandover out;
  // The server gets its own checks, emptiness then address form. Control characters and blanks
  // already fail the address test.
  problem->field = SignInField::kServer;
  if (utf8.server.empty()) {
    problem->fault = SignInFault::kEmpty;
    return kSignInRefused;
  }
  if (!IsServerAddress(utf8.server)) {
    problem->fault = SignInFault::kNotAnAddress;
    return kSignInRefused;
  }
  out.server = utf8.server;  // ASCII, so its CP949 is itself
  if (!CheckField(SignInField::kCompany, utf8.companyId, true, &out.companyId, problem) ||
      !CheckField(SignInField::kLogin, utf8.loginId, true, &out.loginId, problem) ||
      !CheckField(SignInField::kPassword, utf8.password, false, &out.password, problem)) {
    return kSignInRefused;
  }
  *handover = std::move(out);
  return kSignInDone;
}

}  // namespace vantrik
