// The built telvoq-shell as a user runs it: a subprocess on the gadget module and on the
// windowed ticker module, both registered into a scratch registry directory. What it prints
// for each command, its events, its errors and its exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "entry_points.h"
#include "gadget_module.h"
#include "module_loader.h"
#include "reg_test_dir.h"

namespace {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class ShellRunTest : public RegTestDir {
 protected:
  void SetUp() override {
    RegTestDir::SetUp();
    Register(GADGET_MODULE_PATH);
    Register(TICKER_MODULE_PATH);
  }

  void Register(const char* module) {
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(module, resolved), nullptr) << module;
    component::Library lib;
    std::string error;
    ASSERT_EQ(lib.Open(resolved, &error), component::S_OK) << error;
    auto reg = reinterpret_cast<component::DllRegisterServerFn>(lib.Symbol(component::kDllRegisterServer));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), component::S_OK);
  }

  // Runs the shell with `args`, `input` on its standard input; waits for it to end.
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
    WriteFile("stdin.txt", input);
    const std::string in = PathOf("stdin.txt"), out = PathOf("stdout.txt"), err = PathOf("stderr.txt");
    std::vector<std::string> storage = {TELVOQ_SHELL_PATH};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                          open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
      for (int i = 0; i < 3; ++i)
        if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
    Outcome r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile("stdout.txt");
    r.err = ReadFile("stderr.txt");
    return r;
  }

  Outcome RunScript(const std::vector<std::string>& args, const std::string& script) {
    WriteFile("script.txt", script);
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--script", PathOf("script.txt")});
    return Run(all);
  }

  const std::vector<std::string> gadget_ = {"--progid", gadget::kProgId};
  const std::vector<std::string> ticker_ = {"--progid", "VTEST.TickerCtrl.1"};
};

TEST_F(ShellRunTest, SetsGetsAndCallsWithValuesPrintedAlike) {
  const Outcome r = Run(gadget_,
                        "set Count 5\n"
                        "get Count\n"
                        "set caption \"\xea\xb0\x80\xeb\x82\x98 \\\"\xeb\x8b\xa4\\\"\"\n"
                        "get Caption\n"
                        "call Add 2 40\n"
                        "CALL add -3 \"7\"\n"
                        "get Version\n"
                        "call Ring \"door bell\"\n"
                        "call AboutBox\n"
                        "quit\n"
                        "get Count\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Count = 5\n"
            "Caption = \"\xea\xb0\x80\xeb\x82\x98 \\\"\xeb\x8b\xa4\\\"\"\n"
            "Add = 42\n"
            "Add = 4\n"
            "Version = 2\n"
            "event Rung(\"door bell\", 6)\n"  // fired inside the call, printed before its result
            "Ring = 6\n"
            "dialog \"About Gadget\": \"\xea\xb0\x80\xeb\x82\x98 \\\"\xeb\x8b\xa4\\\"\"\n"
            "AboutBox =\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ShellRunTest, MembersListsTheTypeInformation) {
  const Outcome r = Run(gadget_, "members\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 property short Count\n"
            "2 property text Caption\n"
            "3 long Add(short a, long b)\n"
            "4 short Ring(text bstrWho)\n"
            "5 readonly property long Version\n"
            "-552 void AboutBox()\n"
            "1 event Rung(text bstrWho, short siCount)\n");
}

TEST_F(ShellRunTest, CreatesByClassId) {
  const Outcome r = Run({"--clsid", gadget::kClsid}, "get Version\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Version = 2\n");
}

TEST_F(ShellRunTest, BadLinesSayWhyAndTheShellGoesOn) {
  const struct {
    std::string line;
    std::string says;
  } cases[] = {
      {"frob", "error: unknown command \"frob\""},
      {"set Count 70000", "error: Count: short out of range (-32768 to 32767): 70000"},
      {"set Count abc", "error: Count: not a decimal short: \"abc\""},
      {"set Version 3", "error: Version is read-only"},
      {"set Add 1", "error: Add is a method"},
      {"get Add", "error: Add is a method"},
      {"call Count", "error: Count is a property"},
      {"call Add 1", "error: Add takes 2 argument(s): long Add(short a, long b)"},
      {"call Add 1 x", "error: Add argument 2 (b): not a decimal long: \"x\""},
      {"call Nope", "error: no member \"Nope\""},
      {"set Caption \"open", "error: unterminated quote"},
      {"set Caption \"\\q\"", "error: unknown escape \\q"},
      {"set Caption \xff", "error: Caption: text is not UTF-8"},
      {"wait Nope 0", "error: no event \"Nope\""},
      {"pump -1", "error: not a number of seconds: \"-1\""},
      {"quit now", "error: usage: quit"},
      {std::string(70000, 'x'), "error: line longer than 65536 bytes"},
  };
  std::string input;
  for (const auto& c : cases) input += c.line + "\nget Count\n";
  const Outcome r = Run(gadget_, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2 * std::size(cases)) << r.out;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(lines[2 * i].rfind(cases[i].says, 0), 0u) << lines[2 * i];
    EXPECT_EQ(lines[2 * i + 1], "Count = 0");  // nothing was changed, and the shell went on
  }
}

TEST_F(ShellRunTest, AScriptStopsAtABadLineWithExitCodeTwo) {
  const Outcome r = RunScript(gadget_,
                              "# comments and empty lines are no commands\n\r\n\n"
                              "get Count\r\nset Count x\nget Count\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "Count = 0\nerror: Count: not a decimal short: \"x\"\n");
}

// The ticker fires Tick(1..3) from its timer and Posted(n) from a posted message, both only
// while the shell pumps; a wait counts a firing from before it began, once.
TEST_F(ShellRunTest, EventsArePrintedWhilePumpingAndWaitsCountThem) {
  const std::string commands =
      "call Post 7\n"
      "wait Tick\n"
      "wait Posted 0\n"  // fired during the wait for Tick
      "wait tick\n"
      "wait Tick 10\n"
      "set Enabled false\n"
      "get Enabled\n"
      "call Flip true\n"
      "call Flip 0\n"
      "call Echo \"a\\tb\"\n"
      "wait Posted 0\n"  // already counted by the first wait
      "get Label\n";
  const std::string transcript =
      "Post =\n"
      "event Posted(7)\n"
      "event Tick(1)\n"
      "event Tick(2)\n"
      "event Tick(3)\n"
      "Enabled = false\n"
      "Flip = false\n"
      "Flip = true\n"
      "Echo = \"a\\tb\"\n"
      "timeout Posted\n";
  Outcome r = RunScript(ticker_, commands);
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(r.out, transcript);

  r = Run(ticker_, commands);  // standard input: a time-out does not end the shell
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, transcript + "Label = \"ticker\"\n");
}

// A control's libraries may print to standard output (the socket layer logs to the console);
// those lines go to standard error, and standard output keeps the shell's lines alone.
TEST_F(ShellRunTest, WhatTheControlPrintsGoesToStandardError) {
  const Outcome r = RunScript(ticker_, "call Say \"client started\"\nget TickLimit\ncall Say bye\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Say =\nTickLimit = 3\nSay =\n");
  EXPECT_EQ(r.err, "client started\nbye\n");
}

TEST_F(ShellRunTest, PumpDeliversTimerEvents) {
  // Two ticks of 20 ms in two seconds: the limit, not the time, decides how many.
  const Outcome r = RunScript(ticker_, "set TickLimit 2\npump 2\nwait Tick 0\nget TickLimit\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "event Tick(1)\nevent Tick(2)\nTickLimit = 2\n");
}

// A wait of no time still delivers what is already queued once, then decides.
TEST_F(ShellRunTest, AWaitOfZeroSecondsDeliversWhatIsQueued) {
  const Outcome r = RunScript(ticker_, "call Post 5\nwait Posted 0\nwait Posted 0\n");
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(r.out, "Post =\nevent Posted(5)\ntimeout Posted\n");
}

// Standard input left open and idle: the shell keeps pumping, so the ticks are printed before
// any command arrives.
TEST_F(ShellRunTest, EventsArePrintedWhileWaitingForInput) {
  int to_shell[2], from_shell[2];
  ASSERT_EQ(pipe(to_shell), 0);
  ASSERT_EQ(pipe(from_shell), 0);
  std::string path = TELVOQ_SHELL_PATH, opt = "--progid", id = "VTEST.TickerCtrl.1";
  char* argv[] = {path.data(), opt.data(), id.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(to_shell[0], 0) < 0 || dup2(from_shell[1], 1) < 0) _exit(127);
    close(to_shell[1]);
    close(from_shell[0]);
    execv(argv[0], argv);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(to_shell[0]);
  close(from_shell[1]);

  // Reads until `until` has been seen, or to the end of the output when it is empty (a guard
  // of a minute against a hang, not a measure).
  std::string out;
  auto read_until = [&](const std::string& until) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((until.empty() || out.find(until) == std::string::npos) &&
           std::chrono::steady_clock::now() < give_up) {
      pollfd p{from_shell[0], POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      char buf[256];
      const ssize_t n = read(from_shell[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
  };
  read_until("event Tick(3)\n");
  EXPECT_EQ(out, "event Tick(1)\nevent Tick(2)\nevent Tick(3)\n");
  const std::string commands = "get Label\n";
  EXPECT_EQ(write(to_shell[1], commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  close(to_shell[1]);  // the end of the input ends the shell
  read_until("");
  close(from_shell[0]);
  int status = 0;
  if (out.find("Label") == std::string::npos) kill(pid, SIGKILL);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(out, "event Tick(1)\nevent Tick(2)\nevent Tick(3)\nLabel = \"ticker\"\n");
}

TEST_F(ShellRunTest, StartUpFailuresSayWhyAndExitWithOne) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--progid", "VTEST.Nothing.1"},
       "telvoq-shell: cannot create VTEST.Nothing.1: VTEST.Nothing.1 is not registered (0x80040154)\n"},
      {{}, "telvoq-shell: cannot create KAVLONCLIENT.KavlonClientCtrl.1: "},
      {{"--clsid", "{00000000-0000-0000-0000-0000000000AB}"}, "is not registered (0x80040154)"},
      {{"--clsid", "nope"}, "telvoq-shell: not a class ID in braces: nope\n"},
      {{"--bogus"}, "telvoq-shell: unknown argument: --bogus\nUsage: telvoq-shell"},
      {{"--progid", gadget::kProgId, "--script", "/nonexistent/s.txt"},
       "telvoq-shell: cannot open /nonexistent/s.txt: "},
  };
  for (const auto& c : cases) {
    const Outcome r = Run(c.args, "get Count\n");
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 1) << label;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << label << ": " << r.err;
  }
}

TEST_F(ShellRunTest, HelpDocumentsTheToolAndExitsWithZero) {
  const Outcome r = Run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("Usage: telvoq-shell [--progid ID | --clsid {GUID}] [--script FILE]\n", 0), 0u);
  EXPECT_EQ(r.err, "");
}

}  // namespace
