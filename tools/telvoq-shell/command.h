// The shell's commands, as words (tokenizer.h) become one: the command word (any letter
// case), the member or event name, and its arguments. Whether the member exists and what
// type its values have is the session's business (shell_session.h); this only checks the form.
//
//   set NAME VALUE          get NAME          call NAME [ARG ...]
//   wait EVENT [SECONDS]    pump SECONDS      members          quit
//
// SECONDS is a decimal number of seconds, fractions allowed (0.5), from 0 to kMaxSeconds.
#pragma once

#include <string>
#include <vector>

namespace shell {

enum class CommandKind { kNone, kSet, kGet, kCall, kWait, kPump, kMembers, kQuit };

inline constexpr double kDefaultWaitSeconds = 10;
inline constexpr double kMaxSeconds = 1000000;

struct Command {
  CommandKind kind = CommandKind::kNone;  // kNone: an empty or comment line
  std::string name;                       // member or event
  std::vector<std::string> args;          // set: the value; call: the arguments
  double seconds = 0;                     // wait, pump
};

// True with *command; false with a one-line reason in *error.
bool ParseCommand(const std::vector<std::string>& words, Command* command, std::string* error);

// Seconds as SECONDS above; false for anything else.
bool ParseSeconds(const std::string& word, double* seconds);

}  // namespace shell
