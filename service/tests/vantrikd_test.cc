// vantrikd as systemd runs it, with no display: signed in with an administrator account of its
// own, against cti-sim (live), chanstat-sim and the private MariaDB server. The test binds the
// notify socket and reads READY and WATCHDOG from it, asks the board, /healthz and /metrics
// over loopback, stops the channel-status server and sees /healthz name it, reloads good and
// wrong settings with SIGHUP and ends the service with SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <fstream>
#include <string>

#include "shell_integration_support.h"

namespace {

const char kScenario[] =
    "admin  svc-board  board1234  상황판서비스  00  운영관리팀\n"
    "admin  admin  admin1234  센터관리자  00  운영관리팀\n"
    "agent  1001  1234  이바다  10  상담1팀  3101\n"
    "agent  1002  1234  박가람  10  상담1팀  3102\n"
    "agent  2001  1234  김하늘  20  상담2팀  3201\n"
    "waiting 2\n";

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

struct Answer {
  int status = 0;
  std::string head, body;
};

// One HTTP/1.0 request on loopback; status 0 when there was no answer.
Answer Get(int port, const std::string& target) {
  Answer out;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return out;
  }
  const std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return out;
  }
  std::string all;
  char buf[8192];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) break;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t end = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return out;
  out.status = std::atoi(all.c_str() + 9);
  out.head = all.substr(0, end);
  out.body = all.substr(end + 4);
  return out;
}

// The service as a process of the test's own: its signals and its standard error.
class Service {
 public:
  Service(const std::vector<std::string>& argv, const std::string& errPath, const std::vector<std::string>& env)
      : errPath_(errPath) {
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 1) < 0 || dup2(err, 2) < 0) _exit(127);
      for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Service() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const { kill(pid_, signal); }
  std::string Err() const { return integ::ReadAll(errPath_); }
  // Its exit code, or -1.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool WaitForErr(const std::string& text, double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Err().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string errPath_;
  pid_t pid_ = -1;
};

class VantrikdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As systemd starts a service: no display of any kind.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    char tmpl[] = "/tmp/vantrikd-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    state_ = dir_ + "/state";
    logs_ = dir_ + "/logs";
    registry_ = state_ + "/registry";
    setenv("VANTRIK_REGISTRY_DIR", registry_.c_str(), 1);
    setenv("STATE_DIRECTORY", state_.c_str(), 1);
    setenv("LOGS_DIRECTORY", logs_.c_str(), 1);
    setenv("WINDIR", (dir_ + "/windows").c_str(), 1);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
    std::filesystem::create_directories(registry_);

    integ::Child regsvr({REGSVR_PATH, TELVOQ_MODULE_PATH}, dir_ + "/regsvr.out", dir_ + "/regsvr.err");
    ASSERT_EQ(regsvr.Wait(), 0) << regsvr.Out() << regsvr.Err();
    std::ofstream(dir_ + "/sim.scenario") << kScenario;
    cti_ = integ::StartCtiSim(dir_ + "/sim.scenario", {"--live", "3", "--seed", "5"}, dir_ + "/cti", 0, &ctiPort_);
    ASSERT_GT(ctiPort_, 0);
    chanCti_ = FreePort();
    chanIvr_ = FreePort();
    StartChanstat();
    boardPort_ = FreePort();
    const char* db = std::getenv("VANTRIK_TEST_DB_PORT");
    dbPort_ = db != nullptr ? std::atoi(db) : 53308;
    WriteConfig("");

    // The notify socket, as systemd binds it for a Type=notify service.
    notify_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s/notify", dir_.c_str());
    ASSERT_EQ(bind(notify_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    reader_ = std::thread([this] {
      while (!stop_) {
        pollfd p{notify_, POLLIN, 0};
        if (poll(&p, 1, 100) != 1) continue;
        char buf[512];
        const ssize_t n = recv(notify_, buf, sizeof buf, 0);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> hold(notesMutex_);
        notes_ += std::string(buf, static_cast<std::size_t>(n)) + "|";
      }
    });
  }

  void TearDown() override {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    daemon_.reset();
    chanstat_.reset();
    cti_.reset();
    if (notify_ >= 0) close(notify_);
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  void StartChanstat() {
    chanstat_ = std::make_unique<integ::Child>(
        std::vector<std::string>{CHANSTAT_SIM_PATH, "--bind", "127.0.0.1", "--cti-port", std::to_string(chanCti_),
                                 "--ivr-port", std::to_string(chanIvr_), "--seed", "3"},
        dir_ + "/chanstat.out", dir_ + "/chanstat.err");
    ASSERT_TRUE(chanstat_->WaitFor("chanstat-sim: ready", 10)) << chanstat_->Err();
  }

  void WriteConfig(const std::string& extra) {
    std::ofstream(dir_ + "/vantrikd.ini")
        << "[WEB BOARD]\nENABLED=1\nADDRESS=127.0.0.1\nPORT=" << boardPort_ << "\nVIEWERS=20\n"
        << "[SERVICE]\nCHANSTAT_CTI_PORT=" << chanCti_ << "\nCHANSTAT_IVR_PORT=" << chanIvr_ << "\nCTI_PORT=" << ctiPort_
        << "\nDB_PORT=" << dbPort_ << "\nSTATS_SECONDS=10\n[ALARM]\nQUEUE=50\n" << extra;
  }

  int Run(const std::vector<std::string>& args, const std::string& input, std::string* out) {
    std::ofstream(dir_ + "/in") << input;
    std::vector<std::string> argv = {VANTRIKD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    integ::Child child(argv, dir_ + "/run.out", dir_ + "/run.err", dir_ + "/in");
    const int code = child.Wait();
    *out = child.Out() + child.Err();
    return code;
  }

  void StartDaemon() {
    daemon_ = std::make_unique<Service>(std::vector<std::string>{VANTRIKD_PATH, "--config", dir_ + "/vantrikd.ini"},
                                        dir_ + "/d.err",
                                        std::vector<std::string>{"NOTIFY_SOCKET=" + dir_ + "/notify", "WATCHDOG_USEC=2000000"});
  }

  // Whether a datagram holding `what` has come, waiting up to `seconds` for it. The socket is
  // read all along by reader_, as systemd reads it: a queue left full would drop what follows.
  bool Notified(const std::string& what, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(notesMutex_);
        if (notes_.find(what) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::string Notes() {
    std::lock_guard<std::mutex> hold(notesMutex_);
    return notes_;
  }

  Answer Until(const std::string& target, int status, const std::string& bodyPart, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Answer a;
    while (std::chrono::steady_clock::now() < end) {
      a = Get(boardPort_, target);
      if (a.status == status && a.body.find(bodyPart) != std::string::npos) return a;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return a;
  }

  std::string Token() {
    std::ifstream in(state_ + "/board.token");
    std::string t;
    std::getline(in, t);
    return t;
  }

  std::string dir_, state_, logs_, registry_;
  std::mutex notesMutex_;
  std::string notes_;  // every datagram, each followed by '|'
  std::atomic<bool> stop_{false};
  std::thread reader_;
  int ctiPort_ = 0, chanCti_ = 0, chanIvr_ = 0, boardPort_ = 0, dbPort_ = 0, notify_ = -1;
  std::unique_ptr<integ::Child> cti_, chanstat_;
  std::unique_ptr<Service> daemon_;
};

TEST_F(VantrikdTest, ServesTheBoardHealthAndMetricsHeadlessAndObeysItsSignals) {
  std::string out;
  // Not signed in: the service says so and ends with the code that stops systemd restarting it.
  ASSERT_EQ(Run({"--config", dir_ + "/vantrikd.ini"}, "", &out), 78) << out;
  EXPECT_NE(out.find("<3>"), std::string::npos) << out;
  EXPECT_NE(out.find("vantrikd --sign-in"), std::string::npos) << out;

  // Signed in with its own administrator account; the hand-over is its owner's alone.
  ASSERT_EQ(Run({"--sign-in", "--server", "127.0.0.1", "--company", "T-EXAMPLE", "--user", "svc-board",
                 "--password-stdin"},
                "board1234\n", &out),
            0)
      << out;
  EXPECT_NE(out.find("vantrikd: signed in to 127.0.0.1 as svc-board"), std::string::npos) << out;
  struct stat st {};
  ASSERT_EQ(stat((registry_ + "/HKEY_CURRENT_USER.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Every source answers.
  ASSERT_EQ(Run({"--config", dir_ + "/vantrikd.ini", "--check"}, "", &out), 0) << out;
  for (const char* line : {"cti_session: ok", "cti_poll: ok", "ivr_poll: ok", "database: ok"}) {
    EXPECT_NE(out.find(line), std::string::npos) << out;
  }

  StartDaemon();
  ASSERT_TRUE(Notified("READY=1", 40)) << Notes() << daemon_->Err();
  EXPECT_TRUE(Notified("WATCHDOG=1", 3)) << Notes();

  // No widgets in the process, and no display was needed.
  {
    std::ifstream maps("/proc/" + std::to_string(daemon_->Pid()) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    EXPECT_NE(text.str().find("libQt6Core"), std::string::npos);
    EXPECT_EQ(text.str().find("libQt6Widgets"), std::string::npos);
  }

  const std::string token = Token();
  ASSERT_EQ(token.size(), 32u);
  ASSERT_EQ(stat((state_ + "/board.token").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(Run({"--config", dir_ + "/vantrikd.ini", "--board-url"}, "", &out), 0) << out;
  EXPECT_EQ(out, "http://127.0.0.1:" + std::to_string(boardPort_) + "/?token=" + token + "\n");

  // The board as the console serves it: the page and the state, with the token only.
  EXPECT_EQ(Get(boardPort_, "/").status, 403);
  EXPECT_EQ(Get(boardPort_, "/?token=" + token).status, 200);
  const Answer state = Until("/state?token=" + token, 200, "3201", 30);
  EXPECT_EQ(state.status, 200) << state.body.substr(0, 300);

  // Health without the token; metrics with it only.
  const Answer healthy = Until("/healthz", 200, "ok", 30);
  EXPECT_EQ(healthy.status, 200) << healthy.body;
  EXPECT_EQ(healthy.body, "ok");
  EXPECT_EQ(Get(boardPort_, "/metrics").status, 403);
  const Answer metrics = Until("/metrics?token=" + token, 200, "vantrik_calls_today", 30);
  ASSERT_EQ(metrics.status, 200);
  EXPECT_NE(metrics.head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << metrics.head;
  for (const char* line : {"# TYPE vantrik_source_up gauge", "vantrik_source_up{source=\"cti_session\"} 1",
                           "vantrik_source_up{source=\"database\"} 1", "# TYPE vantrik_agents_logged_in gauge",
                           "vantrik_source_last_good_age_seconds{source=\"cti_poll\"}", "vantrik_waiting_customers ",
                           "# TYPE vantrik_board_sent_bytes_total counter", "vantrik_board_viewers_dropped_total 0"}) {
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << "\n" << metrics.body;
  }

  // The channel-status server goes: /healthz names the poll within 40 s.
  const auto gone = std::chrono::steady_clock::now();
  chanstat_.reset();
  const Answer down = Until("/healthz", 503, "cti_poll", 40);
  EXPECT_EQ(down.status, 503) << down.body;
  EXPECT_EQ(down.body, "cti_poll");
  EXPECT_LT(std::chrono::steady_clock::now() - gone, std::chrono::seconds(40));
  StartChanstat();
  EXPECT_EQ(Until("/healthz", 200, "ok", 30).status, 200);

  // SIGHUP: a wrong value is named and the old settings stay; a good file is taken.
  WriteConfig("[MON_TIME]\nTIME=25\n");
  daemon_->Signal(SIGHUP);
  EXPECT_TRUE(daemon_->WaitForErr("<4>설정을 다시 읽지 못했습니다", 10)) << daemon_->Err();
  EXPECT_NE(daemon_->Err().find("[MON_TIME] TIME=25"), std::string::npos);
  EXPECT_EQ(Get(boardPort_, "/healthz").status, 200) << "still serving";
  WriteConfig("[MON_TIME]\nTIME=9\n");
  daemon_->Signal(SIGHUP);
  EXPECT_TRUE(daemon_->WaitForErr("<6>설정을 다시 읽었습니다", 10)) << daemon_->Err();

  // SIGTERM: the CTI session is closed and the service ends with 0 within 5 s.
  const auto term = std::chrono::steady_clock::now();
  daemon_->Signal(SIGTERM);
  EXPECT_EQ(daemon_->Wait(), 0) << daemon_->Err();
  EXPECT_LT(std::chrono::steady_clock::now() - term, std::chrono::seconds(5));
  EXPECT_TRUE(Notified("STOPPING=1", 1)) << Notes();
  const std::string err = daemon_->Err();
  EXPECT_NE(err.find("<6>"), std::string::npos);
  EXPECT_NE(err.find("종료합니다"), std::string::npos) << err;

  // The operation log as the console writes it, in the service's log directory.
  bool logged = false;
  for (const auto& e : std::filesystem::directory_iterator(logs_)) {
    logged = logged || e.path().filename().string().rfind("Monitor_", 0) == 0;
  }
  EXPECT_TRUE(logged);
}

// The CTI server refuses a second session of an account that is logged in (a supervisor's
// console with the same account): the log says that this is the refusal, and which account.
TEST_F(VantrikdTest, SaysWhichAccountTheCtiServerRefusesAsLoggedIn) {
  cti_.reset();
  std::ofstream(dir_ + "/held.scenario") << kScenario << "login-fail svc-board -4\n";
  int port = 0;
  cti_ = integ::StartCtiSim(dir_ + "/held.scenario", {}, dir_ + "/cti2", ctiPort_, &port);
  ASSERT_EQ(port, ctiPort_);
  std::string out;
  ASSERT_EQ(Run({"--sign-in", "--server", "127.0.0.1", "--company", "T-EXAMPLE", "--user", "svc-board",
                 "--password-stdin"},
                "board1234\n", &out),
            0)
      << out;
  StartDaemon();
  ASSERT_TRUE(daemon_->WaitForErr("<3>CTI 서버가 관리자 계정 svc-board 의 로그인을 거절했습니다: 이미 로그인된 사용자 입니다", 30))
      << daemon_->Err();
  EXPECT_TRUE(Notified("READY=1", 30)) << "a refused session is a source tried";
  EXPECT_EQ(Until("/healthz", 503, "cti_session", 20).body, "cti_session");
  daemon_->Signal(SIGTERM);
  EXPECT_EQ(daemon_->Wait(), 0);
  EXPECT_EQ(integ::Child::Count(daemon_->Err(), "로그인을 거절했습니다"), 1) << daemon_->Err();
}

}  // namespace
