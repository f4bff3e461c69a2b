// telvoq-shell: a command-line host for a control; see options.cc (--help) and shell_main.h.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "fd_stream.h"
#include "shell_main.h"

int main(int argc, char** argv) {
  // Standard output carries the shell's own lines only: whatever else the process writes there
  // (the socket library's console log lines, for one) goes to standard error instead.
  const int out_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (out_fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
    return shell::RunShell(argc, argv, STDIN_FILENO, std::cout, std::cerr);
  shell::FdOutBuf buf(out_fd);
  std::ostream out(&buf);
  const int code = shell::RunShell(argc, argv, STDIN_FILENO, out, std::cerr);
  out.flush();
  return code;
}
