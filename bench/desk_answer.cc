// desk_answer: the agent desk's goals, each beside its floor in the same run.
//
//   desk_answer [SAMPLES] [ROUNDS] [IDLE_SECONDS]      defaults 200 samples, 5 rounds, 30 s
//
// 1. Answer latency: from the F2 key press in the desk's window (offscreen) to the Answer
//    request's arrival at the CTI server, beside a bare Offhook through the control (a
//    TKavlonClient called directly on this thread) to the same server. The server is a thread
//    of this process on the serving end cti-sim is built on (Lib/libRPC/server): it answers
//    Answer with 1 and, so that the desk rings again for the next sample, follows it with
//    OnHangup and OnRing. Both clients log in to it as agents; the rounds alternate the two.
//    Goals: the desk's median at most 1.5x the floor's, its p99 under 5 ms. A third line, the
//    same Offhook handed to a ControlThread without the window, shows the threads' hop.
// 2. Idle: the vantrik-agent program signed in to the same server (its status queries every
//    2 s answered), left alone for IDLE_SECONDS after 5 s to settle: its CPU share and
//    resident memory from /proc, beside bench/minimal_table (the console's floor program)
//    run for the same time. Goals: under 0.5% of one core; RSS at most 1.5x the floor's.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CLibRPC_Server.h"
#include "cti_records.h"
#include "desk_bench_loop.h"
#include "desk_bench_server.h"
#include "itxcti_script.h"
#include "control_thread.h"
#include "kavlon_client.h"
#include "ui/desk_window.h"

namespace {

using deskbench::Clock;
using deskbench::NowNs;
using deskbench::Of;
using deskbench::RunUntil;
using deskbench::Stats;

std::atomic<std::int64_t> g_answerNs{0};
std::atomic<int> g_answers{0};
// The measuring thread sleeps while it waits, as a desk's GUI thread does between key presses:
// a spinning waiter would take one of the machine's cores from the threads it measures.
std::mutex g_answerMutex;
std::condition_variable g_answered;

void Ring(rpcserver::CLibRPC_Server* server, int client) { deskbench::Ring(server, client, "B0001"); }

void Serve(rpcserver::CLibRPC_Server* server, std::atomic<int>* deskClient) {
  server->SetScript(kItxctiScript);
  server->OnMethod("Login", [server, deskClient](const rpcserver::Request& r, Params* in, Data* ret, Params*) {
    int status = 0, length = 0;
    const char* id = libRPC_GetParamString(in, "strID", &length, &status);
    if (id != nullptr && std::string(id, static_cast<size_t>(length)) == "desk") *deskClient = r.nClientId;
    libRPC_SetDataInt(ret, 1);
    server->FireEvent(r.nClientId, "OnLoginOk", nullptr, 0);
    return 1;
  });
  server->OnMethod("Answer", [server](const rpcserver::Request& r, Params*, Data* ret, Params*) {
    g_answerNs = NowNs();
    {
      std::lock_guard<std::mutex> lock(g_answerMutex);
      ++g_answers;
    }
    g_answered.notify_all();
    libRPC_SetDataInt(ret, 1);
    server->FireEvent(r.nClientId, "OnHangup", nullptr, 0);
    Ring(server, r.nClientId);
    return 1;
  });
  for (const char* name : {"ChangeState", "Hangup", "Hold", "Mute"})
    server->OnMethod(name, [](const rpcserver::Request&, Params*, Data* ret, Params*) {
      libRPC_SetDataInt(ret, 1);
      return 1;
    });
  deskbench::ServeDeskQueries(server, 3);
  server->Listen("127.0.0.1", 0);
  server->Start();
}

// Waits for the Answer a call just sent; the server's clock and ours are the same.
double AnsweredAfterUs(int before, std::int64_t t0) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  std::unique_lock<std::mutex> lock(g_answerMutex);
  g_answered.wait_until(lock, end, [before] { return g_answers.load() != before; });
  return static_cast<double>(g_answerNs.load() - t0) / 1000.0;
}

// utime + stime of a process in seconds, and its VmRSS in kB.
double CpuOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stod(f);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
long RssKbOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int idleSeconds = argc > 3 ? std::max(5, std::atoi(argv[3])) : 30;

  char pattern[] = "/tmp/desk-answer-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  setenv("VANTRIK_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
  setenv("VANTRIK_SYSTEM_REGISTRY_DIR", (dir + "/no-system-registry").c_str(), 1);
  setenv("WINDIR", (dir + "/windows").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("TELVOQ_SOUND_DEVICE", "null", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::system((std::string(REGSVR_PATH) + " /s " + TELVOQ_MODULE_PATH).c_str()) != 0) {
    std::fprintf(stderr, "desk_answer: regsvr failed\n");
    return 1;
  }

  rpcserver::CLibRPC_Server server;
  std::atomic<int> deskClient{0};
  Serve(&server, &deskClient);
  const int port = server.GetPort();

  QApplication app(argc, argv);
  desk::DeskWindow window(desk::DeskWindow::Options{});
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window, 5000)) std::fprintf(stderr, "desk_answer: the window is not active\n");
  desk::SignInData in;
  in.host = "127.0.0.1";
  in.port = port;
  in.agentId = "desk";
  in.password = "x";
  in.extension = 3101;
  window.SignInNow(in, {});
  desk::DeskSession& s = window.session();
  if (!RunUntil([&] { return s.link() == desk::Link::kSignedIn && deskClient.load() > 0; }, 10000)) {
    std::fprintf(stderr, "desk_answer: the desk did not sign in\n");
    return 1;
  }
  Ring(&server, deskClient.load());

  std::string why;
  auto bare = host::TKavlonClient::Create(host::TKavlonClient::kClassId, &why);
  if (!bare) {
    std::fprintf(stderr, "desk_answer: %s\n", why.c_str());
    return 1;
  }
  bare->SetServerIP("127.0.0.1");
  bare->SetServerPort(port);
  bare->SetAgentID("bare");
  bare->SetAgentPassword("x");
  bare->SetMSIID(3102);
  if (bare->Login() != 1) return 1;

  // The same Offhook handed to a control on a thread of its own, without the window: the
  // share of the hop between the threads in the desk's figure.
  host::ControlThread hop(QStringLiteral("hop"));
  hop.Create(host::TKavlonClient::kClassId);
  int hopLogin = 0;
  hop.Run(
      [port](host::TKavlonClient& c) {
        c.SetServerIP("127.0.0.1");
        c.SetServerPort(port);
        c.SetAgentID("hop");
        c.SetAgentPassword("x");
        c.SetMSIID(3104);
        return c.Login();
      },
      [&](int r) { hopLogin = r; });
  if (!RunUntil([&] { return hopLogin != 0; }, 10000) || hopLogin != 1) return 1;

  std::vector<double> deskUs, bareUs, hopUs, queuedUs;
  std::int64_t queuedAt = 0;
  // Connected after the session's own slot: it runs once the command has been queued.
  QObject::connect(window.findChild<QAction*>("answer"), &QAction::triggered, [&] {
    if (queuedAt == 0) queuedAt = NowNs();
  });
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < samples; ++i) {
      if (!RunUntil([&] { return s.phase() == desk::CallPhase::kRinging && !s.ring().callId.isEmpty() && s.Pending() == 0; },
                    10000)) {
        std::fprintf(stderr, "desk_answer: the desk did not ring again\n");
        return 1;
      }
      const int before = g_answers.load();
      queuedAt = 0;
      const std::int64_t t0 = NowNs();
      // The release comes a human's moment after the press, not inside the measured span.
      QTest::keyPress(&window, Qt::Key_F2);
      deskUs.push_back(AnsweredAfterUs(before, t0));
      QTest::keyRelease(&window, Qt::Key_F2);
      if (queuedAt != 0) queuedUs.push_back(static_cast<double>(queuedAt - t0) / 1000.0);
    }
    for (int i = 0; i < samples; ++i) {
      QCoreApplication::processEvents();
      const int before = g_answers.load();
      const std::int64_t t0 = NowNs();
      bare->Offhook();
      bareUs.push_back(AnsweredAfterUs(before, t0));
    }
    for (int i = 0; i < samples; ++i) {
      QCoreApplication::processEvents();
      const int before = g_answers.load();
      const std::int64_t t0 = NowNs();
      hop.Run([](host::TKavlonClient& c) { return c.Offhook(); }, [](int) {});
      hopUs.push_back(AnsweredAfterUs(before, t0));
      RunUntil([&] { return hop.Pending() == 0; }, 5000);
    }
  }
  const Stats d = Of(deskUs), b = Of(bareUs);
  std::printf("answer, key press to Answer at the server: median %.1f us, p99 %.1f us (%zu samples)\n", d.median,
              d.p99, deskUs.size());
  std::printf("floor, bare Offhook through the control:  median %.1f us, p99 %.1f us (%zu samples)\n", b.median,
              b.p99, bareUs.size());
  const Stats h = Of(hopUs);
  const Stats q = Of(queuedUs);
  std::printf("(share) key press to the command queued: median %.1f us (%zu samples)\n", q.median, queuedUs.size());
  std::printf("(share) Offhook on the control's own thread, no window: median %.1f us, p99 %.1f us\n", h.median,
              h.p99);
  std::printf("ratio of medians %.2f (goal <= 1.50); desk p99 %.2f ms (goal < 5 ms)\n", d.median / b.median,
              d.p99 / 1000.0);
  std::fflush(stdout);
  bare.reset();

  // The program itself, idle and signed in, beside the floor window.
  int toDesk[2];
  if (pipe(toDesk) != 0) return 1;
  const std::string server_arg = "127.0.0.1:" + std::to_string(port);
  const pid_t deskPid = fork();
  if (deskPid == 0) {
    dup2(toDesk[0], 0);
    close(toDesk[1]);
    std::freopen("/dev/null", "w", stderr);
    execl(VANTRIK_AGENT_PATH, "vantrik-agent", "--server", server_arg.c_str(), "--agent", "idle", "--extension",
          "3103", "--password-stdin", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toDesk[0]);
  if (write(toDesk[1], "x\n", 2) != 2) return 1;
  close(toDesk[1]);
  const std::string secs = std::to_string(idleSeconds);
  const pid_t floorPid = fork();
  if (floorPid == 0) {
    execl(MINIMAL_TABLE_PATH, "minimal_table", secs.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double cpu0 = CpuOf(deskPid);
  const auto w0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double cpu = CpuOf(deskPid) - cpu0;
  const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
  const long rss = RssKbOf(deskPid);
  std::printf("vantrik-agent idle, signed in: cpu %.3f%% of one core over %.1f s (goal < 0.5%%), rss %ld kB\n",
              100.0 * cpu / wall, wall, rss);
  std::fflush(stdout);
  kill(deskPid, SIGTERM);
  waitpid(deskPid, nullptr, 0);
  waitpid(floorPid, nullptr, 0);  // it prints its own line: "floor, minimal window with one table: ..."
  std::printf("goal: the desk's rss at most 1.5x the floor's rss above\n");
  server.Stop();
  if (std::system(("rm -rf " + dir).c_str()) != 0) std::fprintf(stderr, "desk_answer: %s is left\n", dir.c_str());
  return 0;
}
