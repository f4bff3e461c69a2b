// The cti-sim program as a tester runs it: its command line, and the line it logs for every
// message a client sends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "libRPC.h"
#include "sim_test_util.h"

namespace {

// Runs the built binary through the shell with stderr merged into stdout and reads until end of
// output. pclose returns a wait status, so callers take the exit code with WEXITSTATUS.
std::string RunProgram(const std::string& strArgs, int* pnStatus) {
  std::string strCommand = std::string(CTI_SIM_BINARY) + " " + strArgs + " 2>&1";
  FILE* p = popen(strCommand.c_str(), "r");
  std::string strOut;
  char szBuffer[4096];
  size_t n;
  while ((n = fread(szBuffer, 1, sizeof szBuffer, p)) > 0) strOut.append(szBuffer, n);
  *pnStatus = pclose(p);
  return strOut;
}

// --help exits 0 and lists the scenario statements and options. A port out of range and a scenario
// with a bad line both exit 2 and print the reason, the parse error with its line number.
TEST(ProgramTest, HelpDocumentsTheScenarioAndBadInputIsRefused) {
  int nStatus = 0;
  std::string strOut = RunProgram("--help", &nStatus);
  EXPECT_EQ(WEXITSTATUS(nStatus), 0);
  for (const char* lpStatement : {"ring AGENT MS CALLID ANI DNIS USERDATA [TIMEOUT_MS]", "ring-timeout MS",
                                  "after-call [AGENT] STATE"})
    EXPECT_NE(strOut.find(lpStatement), std::string::npos) << lpStatement;
  EXPECT_NE(strOut.find("--drop-after N"), std::string::npos);

  strOut = RunProgram("--port 70000", &nStatus);
  EXPECT_EQ(WEXITSTATUS(nStatus), 2);
  EXPECT_NE(strOut.find("--port takes 0 to 65535"), std::string::npos);

  std::string strFile = ::testing::TempDir() + "cti_sim_bad_scenario.txt";
  // The temporary ofstream is flushed and closed at the end of this statement, so the file is
  // complete before the program reads it.
  std::ofstream(strFile) << "agent a 1 N G GN 3001\nagent a\n";
  strOut = RunProgram("--scenario " + strFile, &nStatus);
  EXPECT_EQ(WEXITSTATUS(nStatus), 2);
  EXPECT_NE(strOut.find("line 2: agent takes 6 fields"), std::string::npos) << strOut;
  std::remove(strFile.c_str());
}


// Runs the program with its output on a pipe; kills it at the end.
class Program {
 public:
  // If pipe2 fails, pid_ and out_ stay -1 and the destructor does nothing. The child points stdout
  // and stderr at the write end and execs the binary; O_CLOEXEC closes the original pipe ends on
  // exec, and exit code 127 marks a failed exec.
  explicit Program(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(CTI_SIM_BINARY));
      // The pointers come from the parameter args, which lives until execv replaces the process.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(CTI_SIM_BINARY, argv.data());
      _exit(127);
    }
    // The parent drops its write end, so a read returns 0 once the child and its copies are gone,
    // and WaitFor stops instead of blocking.
    close(fds[1]);
    out_ = fds[0];
  }
  // SIGTERM and then waitpid reap the child, so no simulator outlives the test that started it.
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Reads output until it contains strText or the time passes; returns all read so far.
  std::string WaitFor(const std::string& strText, int nTimeoutMs = 5000) {
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    // output_ accumulates across calls, so a later WaitFor also finds text that arrived during an
    // earlier one. The loop ends early on time-out, end of output or a read error, and callers
    // check what came back.
    while (output_.find(strText) == std::string::npos) {
      auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now()).count();
      if (nLeft <= 0) break;
      pollfd sPoll{out_, POLLIN, 0};
      // The poll waits only for the time left; for example, after 1200 ms of a 5000 ms wait it
      // waits at most 3800 ms more.
      if (poll(&sPoll, 1, static_cast<int>(nLeft)) <= 0) break;
      char szBuffer[4096];
      ssize_t n = read(out_, szBuffer, sizeof szBuffer);
      if (n <= 0) break;
      output_.append(szBuffer, static_cast<size_t>(n));
    }
    return output_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

TEST(ProgramTest, LogsOneLinePerMessageReceived) {
  // --port 0 lets the system pick a free port, and the program reports the one chosen in its
  // listening line.
  Program program({"--port", "0", "--address", "127.0.0.1"});
  std::string strOut = program.WaitFor("listening on 127.0.0.1 port ");
  size_t nAt = strOut.find("port ");
  ASSERT_NE(nAt, std::string::npos) << strOut;
  // atoi starts just past the five characters of "port " and stops at the first non-digit after
  // the number.
  int nPort = std::atoi(strOut.c_str() + nAt + 5);
  ASSERT_GT(nPort, 0);

  simtest::Client client(nPort);
  ASSERT_EQ(client.nConnect, 1);
  EXPECT_EQ(client.Login("AdminLogin", "admin", "1234", ""), 1) << "the built-in administrator";
  client.Text("SATTR_AGENT_NAME");
  // Log lines arrive asynchronously. Waiting for the query's line and then the login's event line
  // means the lines checked below have been read; the client sends the login first, so its RECV
  // line comes before the query's.
  program.WaitFor("name=[SATTR_AGENT_NAME]");
  strOut = program.WaitFor("event=[OnLoginOk]");
  EXPECT_NE(strOut.find("RECV client=1 M/C tx=1 result=0 body="), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("name=[AdminLogin]"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("RECV client=1 P/G tx=2 result=0 body=18 name=[SATTR_AGENT_NAME]"), std::string::npos)
      << strOut;
  EXPECT_NE(strOut.find("ACK client=1 tx=1 result=0 event=[OnLoginOk]"), std::string::npos) << strOut;
  // The password 1234 must not appear as any logged value.
  EXPECT_EQ(strOut.find("=[1234]"), std::string::npos) << "no password in the log: " << strOut;
}

// A tester reads in the log what each request carried: its inputs in order, texts in UTF-8.
TEST(ProgramTest, LogsTheInputsOfEveryCommandAndQuery) {
  Program program({"--port", "0", "--address", "127.0.0.1"});
  std::string strOut = program.WaitFor("listening on 127.0.0.1 port ");
  size_t nAt = strOut.find("port ");
  ASSERT_NE(nAt, std::string::npos) << strOut;
  simtest::Client client(std::atoi(strOut.c_str() + nAt + 5));
  // The four calls below log their inputs in the order given; the CP949 caller ID comes out as
  // UTF-8 text.
  ASSERT_EQ(client.Login("Login", "a1001", "1234", "3001"), 1);
  EXPECT_EQ(client.Call("TransferEx", {{"strTarget", "3002"}}, {{"iMode", -2}}), 1);
  EXPECT_EQ(client.Call("SetCallerID", {{"strCallerID", simtest::Cp949("대표 1588")}}), 1);
  EXPECT_EQ(client.Call("PlayDTMF", {{"strDigits", ""}}), 1);
  EXPECT_EQ(client.Call("GetAgentList", {{"strGroupID", "G02"}, {"strACDGroupDN", ""}}, {{"iIsLogined", 0}}), 1);
  const struct {
    const char* lpLine;
  } kLines[] = {
      {"TransferEx strTarget=[3002] iMode=[-2] -> 1"},
      {"SetCallerID strCallerID=[대표 1588] -> 1"},
      {"PlayDTMF strDigits=[] -> 1"},
      {"GetAgentList strGroupID=[G02] strACDGroupDN=[] iIsLogined=[0] -> 1 (2 records)"},
  };
  // Each line is awaited in turn; the GetAgentList line also reports the record count, two for
  // group G02 with iIsLogined 0.
  for (const auto& c : kLines) {
    strOut = program.WaitFor(c.lpLine);
    EXPECT_NE(strOut.find(c.lpLine), std::string::npos) << c.lpLine << "\n" << strOut;
  }
}

}  // namespace
