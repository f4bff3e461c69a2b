// logview as a support engineer runs it: against a server on loopback that sends lines, goes
// away and comes back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "log_stream.h"
#include "loopback_listener.h"

namespace {

const std::string kAgentCp949 = "\xBB\xF3\xB4\xE3\xBF\xF8";
const std::string kAgentUtf8 = "\xEC\x83\x81\xEB\x8B\xB4\xEC\x9B\x90";

// Raw mode returns each Feed's bytes unchanged, "\r\n" included, and holds nothing back; UTF-8
// mode emits only whole lines, converted, with "\r\n" turned into "\n".
TEST(LogStreamTest, RawPassesBytesAndUtf8ConvertsWholeLines) {
  LogStream raw(false);
  EXPECT_EQ(raw.Feed("a\r\nb" + kAgentCp949), "a\r\nb" + kAgentCp949);
  EXPECT_EQ(raw.Flush(), "");

  LogStream utf8(true);
  std::string line = "2011/02/14 09:05:07 TRACE " + kAgentCp949 + "\r\n";
  // The first 28 bytes are the 26-byte prefix plus two bytes of the CP949 text, with no line end
  // yet, so nothing comes out.
  EXPECT_EQ(utf8.Feed(line.substr(0, 28)), "") << "half a character waits";
  // The rest finishes the line, which comes out converted; "next" has no line end, so it is held
  // for the following Feed.
  EXPECT_EQ(utf8.Feed(line.substr(28) + "next"), "2011/02/14 09:05:07 TRACE " + kAgentUtf8 + "\n");
  EXPECT_EQ(utf8.Feed(" \xFF\xFF\r\ntail"), "next \xFF\xFF\n") << "bytes that are not CP949 stay";
  // Flush hands back the held text that never got a line end.
  EXPECT_EQ(utf8.Flush(), "tail");
}

class LogviewProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(listener_.Fd(), 0);
    port_ = listener_.Port();
  }

  // Live mode loops forever, so the child is ended with SIGTERM and reaped here.
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGTERM);
      waitpid(child_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The pipe is O_CLOEXEC so the child keeps no stray copies after exec; dup2 makes the copy on
  // standard output survive. Standard error goes to /dev/null so logview's connection messages
  // stay out of the test's output.
  void Start(const char* mode) {
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    child_ = fork();
    if (child_ == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      std::string port = std::to_string(port_);
      execl(LOGVIEW_BINARY, "logview", mode, "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
      // Reached only when exec fails; _exit keeps the forked child from running the rest of the
      // test.
      _exit(127);
    }
    // With the write end closed here, the read end reports end of file once the child is gone.
    close(pipe_fds[1]);
    out_ = pipe_fds[0];
  }

  int AcceptViewer() { return listener_.Accept(5000); }

  // Polls in 50 ms steps for up to 5 seconds and stops early at end of file, so a short result
  // fails the comparison instead of hanging.
  std::string Read(size_t bytes) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < bytes && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  testnet::LoopbackListener listener_{AF_INET, 4};
  int port_ = 0;
  pid_t child_ = -1;
  int out_ = -1;
};

TEST_F(LogviewProcessTest, PrintsBytesAsTheyComeAndReconnectsAfterTheServerGoes) {
  Start("--raw");
  int first = AcceptViewer();
  ASSERT_GE(first, 0);
  const std::string lines = "2011/02/14 09:05:07 TRACE one " + kAgentCp949 + "\r\n" +
                            "2011/02/14 09:05:08 ERROR two\r\n";
  ASSERT_EQ(send(first, lines.data(), lines.size(), 0), static_cast<ssize_t>(lines.size()));
  EXPECT_EQ(Read(lines.size()), lines);
  // logview's recv sees the close, it waits a second and connects again, which the next
  // AcceptViewer takes.
  close(first);  // the program being watched went away

  int second = AcceptViewer();  // logview comes back by itself
  ASSERT_GE(second, 0);
  const std::string later = "2011/02/14 09:06:00  INFO three\r\n";
  ASSERT_EQ(send(second, later.data(), later.size(), 0), static_cast<ssize_t>(later.size()));
  EXPECT_EQ(Read(later.size()), later);
  close(second);
}

TEST_F(LogviewProcessTest, Utf8ModeShowsKoreanForATerminal) {
  Start("--utf8");
  int server = AcceptViewer();
  ASSERT_GE(server, 0);
  const std::string line = "2011/02/14 09:05:07 TRACE " + kAgentCp949 + "\r\n";
  send(server, line.data(), line.size(), 0);
  // The "\r\n" from the server comes out as "\n", so the expected text is one byte shorter than
  // what was sent.
  const std::string expected = "2011/02/14 09:05:07 TRACE " + kAgentUtf8 + "\n";
  EXPECT_EQ(Read(expected.size()), expected);
  close(server);
}

// Runs logview with `args` in a C.UTF-8 locale; its exit status and standard output.
struct Ran {
  int status = -1;
  std::string out;
};
// The status stays -1 when the pipe cannot be made or the child does not exit normally, for
// example on a signal.
Ran RunLogview(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    // A UTF-8 locale makes logview convert files when neither --raw nor --utf8 is given.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> argv{const_cast<char*>("logview")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(LOGVIEW_BINARY, argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  Ran run;
  char buffer[4096];
  // Reads until end of file, which comes once the child exits, because the parent's copy of the
  // write end is closed.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A supervisor on a UTF-8 system reads the operation log, which stays CP949 on disk, and can
// grep it; a file that cannot be read is named and makes the exit status 1.
TEST(LogviewFileTest, PrintsCp949LogFilesInTheTerminalsEncoding) {
  char dir[] = "/tmp/logview-file-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/Monitor_2011_02_14.log";
  // The last line has no line end, so it only comes out through Flush.
  const std::string body = "09:05:07 " + kAgentCp949 + "\r\n09:05:08 DB \xC1\xA2\xBC\xD3 ERROR";
  {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(body.data(), 1, body.size(), f);
    fclose(f);
  }
  const std::string utf8 = "09:05:07 " + kAgentUtf8 + "\n09:05:08 DB \xEC\xA0\x91\xEC\x86\x8D ERROR";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"--file", path}, 0, utf8},
      {{"--raw", "--file", path}, 0, body},
      {{"--file", path, std::string(dir) + "/missing.log", path}, 1, utf8 + utf8},
  };
  for (const auto& c : cases) {
    const Ran run = RunLogview(c.args);
    // The argument count (2, 3 or 4) tells which case failed.
    EXPECT_EQ(run.status, c.status) << c.args.size();
    EXPECT_EQ(run.out, c.out) << c.args.size();
  }
  unlink(path.c_str());
  rmdir(dir);
}

TEST(LogviewArgumentsTest, BadArgumentsExitWithUsage) {
  // Each must exit with status 2: an unknown option, a port outside 1-65535, and --file with no
  // files.
  for (const char* bad : {"--bogus", "70000", "--file"}) {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      // 70000 is tried as the port, which is the second positional argument, after a host.
      if (std::string(bad) == "70000")
        execl(LOGVIEW_BINARY, "logview", "127.0.0.1", bad, static_cast<char*>(nullptr));
      else
        execl(LOGVIEW_BINARY, "logview", bad, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << bad;
  }
}

}  // namespace
