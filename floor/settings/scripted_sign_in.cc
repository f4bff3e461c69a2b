/*
 * Runs the windowless sign-in. It reads the password from a file descriptor with terminal echo
 * off, parses and checks the fields through the sign_in_request functions, writes the hand-over,
 * and prints one result line. Each copy of the password is overwritten with NULs once it is no
 * longer needed: the raw input, the typed field and the checked hand-over. The exit code tells a
 * refusal apart from a failed write.
 */
#include "settings/scripted_sign_in.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "registry.h"

namespace vantrik {
namespace {

// Echo off while a password is typed at a terminal; restored on every path.
class NoEcho {
 public:
  explicit NoEcho(int fd) : fd_(fd) {
    // On a pipe or a file, isatty fails and active_ stays false, so the destructor restores
    // nothing. TCSAFLUSH discards typed-ahead input when echo is switched.
    if (isatty(fd_) && tcgetattr(fd_, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~NoEcho() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Up to the first line feed or kMaxPasswordInput bytes: nothing after the line is consumed
// beyond what one read returns, and an endless input is not read to its end.
bool ReadPasswordInput(int fd, std::string* input) {
  char buf[256];
  // With the 1024 cap, a 3000-byte line with no line feed stops after 1024 bytes, and
  // ParsePasswordInput then refuses it as too long.
  while (input->size() < kMaxPasswordInput && input->find('\n') == std::string::npos) {
    const std::size_t want = std::min(sizeof buf, kMaxPasswordInput - input->size());
    const ssize_t n = read(fd, buf, want);
    // At end of input, whatever was read so far is returned, so a password without a final line
    // feed still counts.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    input->append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int RunScriptedSignIn(const SignInCommand& command, int input_fd, std::FILE* out, std::FILE* err,
                      const char* program) {
  std::string input;
  bool read_ok;
  {
    // The prompt and closing newline go to err only when echo was really switched off, so a piped
    // password prints no prompt. The scope closes before any message, so echo is back on first.
    NoEcho quiet(input_fd);
    if (quiet.active()) std::fputs("Password: ", err);
    read_ok = ReadPasswordInput(input_fd, &input);
    if (quiet.active()) std::fputs("\n", err);
  }
  if (!read_ok) {
    std::fprintf(err, "%s: cannot read the password from standard input\n", program);
    return kSignInRefused;
  }
  LoginHandover typed{command.server, command.companyId, command.loginId, {}};
  std::string error;
  int rc = ParsePasswordInput(input, &typed.password, &error);
  std::fill(input.begin(), input.end(), '\0');
  LoginHandover handover;
  SignInProblem problem;
  if (rc == kSignInDone) {
    rc = CheckSignInFields(typed, &handover, &problem);
    if (rc != kSignInDone) error = SignInProblemText(problem);
  }
  std::fill(typed.password.begin(), typed.password.end(), '\0');
  if (rc != kSignInDone) {
    std::fprintf(err, "%s: sign-in refused: %s; nothing written\n", program, error.c_str());
    return kSignInRefused;
  }
  const long written = WriteLoginHandover(handover);
  std::fill(handover.password.begin(), handover.password.end(), '\0');
  const std::string where = platform::RegistryDirectory();
  if (written != 0) {
    std::fprintf(err, "%s: cannot write the login to the registry in %s (error %ld)\n", program,
                 where.c_str(), written);
    return kSignInNotWritten;
  }
  std::fprintf(out, "%s: signed in to %s as %s of company %s (registry %s)\n", program,
               command.server.c_str(), command.loginId.c_str(), command.companyId.c_str(),
               where.c_str());
  return kSignInDone;
}

}  // namespace vantrik
