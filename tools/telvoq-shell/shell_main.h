// telvoq-shell from its command line to its exit code (options.h): creates the control and
// runs the command loop. The loop polls the command input together with the control's
// window, so events are printed while the shell waits for a line; lines are carried out as
// they become complete. Standard input is interactive (a bad line or a time-out is printed
// and the shell goes on); a --script stops at the first one with exit code 2 or 3.
#pragma once

#include <ostream>

namespace shell {

// `stdin_fd` is where commands come from when there is no --script.
int RunShell(int argc, char** argv, int stdin_fd, std::ostream& out, std::ostream& err);

}  // namespace shell
