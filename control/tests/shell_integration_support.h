// What the end-to-end tests of the control share: the built programs run as subprocesses, the
// way a developer of an agent program runs them. cti-sim serves a scenario written by the test
// on a free loopback port; regsvr registers Telvoq.so into the test's scratch registry;
// telvoq-shell drives the control from a script file or line by line. Every child writes its
// output to a file in the test's directory, so nothing blocks on a full pipe and a test can
// poll for a line while the child goes on.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "module_test_dir.h"

namespace integ {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A child process with its standard output and error in files; standard input from a file
// or, with `piped_input`, from a pipe the test writes lines into.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::string& out_path, const std::string& err_path,
        const std::string& in_path = "/dev/null", const std::vector<std::string>& extra_env = {},
        bool piped_input = false)
      : out_path_(out_path), err_path_(err_path) {
    int in_pipe[2] = {-1, -1};
    if (piped_input && pipe2(in_pipe, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int in = piped_input ? in_pipe[0] : open(in_path.c_str(), O_RDONLY);
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
      for (const std::string& kv : extra_env) putenv(const_cast<char*>(kv.c_str()));
      execv(args[0], args.data());
      _exit(127);
    }
    if (piped_input) {
      close(in_pipe[0]);
      input_ = in_pipe[1];
    }
  }
  ~Child() {
    CloseInput();
    Stop(SIGTERM);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  std::string Out() const { return ReadAll(out_path_); }
  std::string Err() const { return ReadAll(err_path_); }

  // Polls standard output until it holds `text` `times` times, or `seconds` pass.
  bool WaitFor(const std::string& text, double seconds, int times = 1) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (Count(Out(), text) >= times) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void Send(const std::string& lines) {
    if (input_ < 0) return;
    std::size_t done = 0;
    while (done < lines.size()) {
      const ssize_t n = write(input_, lines.data() + done, lines.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Waits for the child to end by itself; its exit code, or -1.
  int Wait() {
    if (pid_ <= 0) return exit_code_;
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return exit_code_;
  }
  // Ends the child with `signal` and reaps it.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    Wait();
  }

  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

 private:
  std::string out_path_, err_path_;
  pid_t pid_ = -1;
  int input_ = -1;
  int exit_code_ = -1;
};

// cti-sim on 127.0.0.1:`port` (0: a free one) serving the scenario file `scenario_path`, with
// `options` after it; its output in `out_prefix`.out and .err. The port it listens on goes
// to *listening_port, 0 (and a test failure) when it did not start within 10 s.
inline std::unique_ptr<Child> StartCtiSim(const std::string& scenario_path, const std::vector<std::string>& options,
                                          const std::string& out_prefix, int port, int* listening_port) {
  std::vector<std::string> argv = {CTI_SIM_PATH, "--port",     std::to_string(port), "--address",
                                   "127.0.0.1",  "--scenario", scenario_path};
  argv.insert(argv.end(), options.begin(), options.end());
  auto sim = std::make_unique<Child>(argv, out_prefix + ".out", out_prefix + ".err");
  const std::string listening = "listening on 127.0.0.1 port ";
  *listening_port = 0;
  if (!sim->WaitFor(listening, 10)) {
    ADD_FAILURE() << "cti-sim did not start: " << sim->Out() << sim->Err();
    return sim;
  }
  const std::string out = sim->Out();
  *listening_port = std::atoi(out.c_str() + out.find(listening) + listening.size());
  return sim;
}

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// The fixture: a scratch registry with Telvoq.so registered by regsvr, a scratch Windows
// directory for the control's log, the null sound device.
class ShellIntegrationTest : public ModuleTestDir {
 protected:
  void SetUp() override {
    ModuleTestDir::SetUp();
    if (HasFatalFailure()) return;
    const Outcome r = Regsvr({module_path_});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  Outcome Regsvr(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {REGSVR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    Child c(argv, PathOf("regsvr.out"), PathOf("regsvr.err"));
    return {c.Wait(), c.Out(), c.Err()};
  }

  // cti-sim on a loopback port (0: a free one) with `scenario`; its port in sim_port_.
  std::unique_ptr<Child> StartSim(const std::string& scenario, int port = 0, const std::string& name = "sim") {
    WriteFile(name + ".scenario", scenario);
    return StartCtiSim(PathOf(name + ".scenario"), {}, PathOf(name), port, &sim_port_);
  }

  // telvoq-shell on `script` (the default control), run to its end.
  Outcome RunScript(const std::string& script, const std::vector<std::string>& extra_env = {}) {
    WriteFile("script.txt", script);
    Child c({TELVOQ_SHELL_PATH, "--script", PathOf("script.txt")}, PathOf("shell.out"), PathOf("shell.err"),
            "/dev/null", extra_env);
    return {c.Wait(), c.Out(), c.Err()};
  }

  // telvoq-shell reading its commands line by line from a pipe the test writes to.
  std::unique_ptr<Child> StartShell(const std::string& name, const std::vector<std::string>& extra_env = {}) {
    return std::make_unique<Child>(std::vector<std::string>{TELVOQ_SHELL_PATH}, PathOf(name + ".out"),
                                   PathOf(name + ".err"), "", extra_env, true);
  }

  // The lines that set up an agent's or administrator's session against the simulator.
  std::string Account(const std::string& id, const std::string& password, int msiid = -1) const {
    std::string s = "set ServerPort " + std::to_string(sim_port_) + "\nset AgentID " + id +
                    "\nset AgentPassword " + password + "\n";
    if (msiid >= 0) s += "set MSIID " + std::to_string(msiid) + "\n";
    return s;
  }

  int sim_port_ = 0;
};

// The shell's results (every line but the events) and its events, kept apart: an event of the
// server may be printed between any two results, but each list keeps its own order.
struct Transcript {
  std::vector<std::string> results;
  std::vector<std::string> events;
};

inline Transcript Split(const std::string& out, bool with_initialize = false) {
  Transcript t;
  for (const std::string& line : Lines(out)) {
    if (line.rfind("event ", 0) != 0) {
      t.results.push_back(line);
    } else if (with_initialize || line != "event onInitializeEvent()") {
      t.events.push_back(line);
    }
  }
  return t;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace integ
