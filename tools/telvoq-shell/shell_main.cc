/*
 * Runs the shell. RunShell parses the options, opens the script file if one is named, starts a
 * ShellSession and hands over to CommandLoop. The loop carries out every complete line the
 * LineSplitter holds, then polls both the command input and the session's window descriptor. It
 * pumps the control when messages are waiting and feeds the input bytes to the splitter. Errors
 * and time-outs end the run only for a script; with standard input the shell goes on.
 */
#include "shell_main.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "line_splitter.h"
#include "options.h"
#include "shell_session.h"

namespace shell {
namespace {

class CommandLoop {
 public:
  CommandLoop(ShellSession& session, int input_fd, bool script)
      : session_(session), input_fd_(input_fd), script_(script) {}

  int Run() {
    for (;;) {
      // Every queued line is carried out before the loop blocks again, since one read may complete
      // several lines.
      while (std::optional<InputLine> line = lines_.Next()) {
        const LineResult r = line->overlong
                                 ? session_.Fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes")
                                 : session_.Execute(line->text);
        if (r == LineResult::kQuit) return kExitOk;
        if (script_ && r == LineResult::kError) return kExitBadLine;
        if (script_ && r == LineResult::kTimeout) return kExitTimeout;
      }
      // Checked only after the queue is drained, so the last line that Finish produces still runs.
      if (input_ended_) return kExitOk;
      WaitForInputOrMessages();
    }
  }

 private:
  // Blocks until a command arrives, pumping the control meanwhile.
  void WaitForInputOrMessages() {
    // A timeout of -1 blocks until either descriptor is ready, so events are pumped while the
    // shell waits for input.
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {session_.WindowFd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) return;
      // A poll failure other than EINTR is treated like end of input, so the loop ends after the
      // lines already queued.
      input_ended_ = true;  // nothing more can be read
      lines_.Finish();
      return;
    }
    // Messages are pumped before input is read, so events already waiting come out before the next
    // command runs.
    if ((fds[1].revents & POLLIN) != 0) session_.Pump();
    // Hang-up and error states also lead to a read, whose 0 or failure then ends the input.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) ReadInput();
  }

  void ReadInput() {
    char buf[4096];
    const ssize_t n = read(input_fd_, buf, sizeof buf);
    if (n > 0) {
      lines_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      input_ended_ = true;
      lines_.Finish();
    }
  }

  ShellSession& session_;
  int input_fd_;
  bool script_;
  bool input_ended_ = false;
  LineSplitter lines_;
};

}  // namespace

int RunShell(int argc, char** argv, int stdin_fd, std::ostream& out, std::ostream& err) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    err << "telvoq-shell: " << error << "\n" << kUsage;
    return kExitStartup;
  }
  if (options.help) {
    out << kUsage;
    return kExitOk;
  }
  int input_fd = stdin_fd;
  if (!options.script.empty()) {
    input_fd = open(options.script.c_str(), O_RDONLY | O_CLOEXEC);
    if (input_fd < 0) {
      err << "telvoq-shell: cannot open " << options.script << ": " << std::strerror(errno) << "\n";
      return kExitStartup;
    }
  }
  // Stays at the startup exit code when the control cannot be started.
  int code = kExitStartup;
  {
    ShellSession session(out);
    if (!session.Start(options.control, &error)) {
      err << "telvoq-shell: " << error << "\n";
    } else {
      code = CommandLoop(session, input_fd, !options.script.empty()).Run();
    }
  }
  // Only a descriptor opened here is closed; the caller's stdin_fd is left open.
  if (input_fd != stdin_fd) close(input_fd);
  return code;
}

}  // namespace shell
