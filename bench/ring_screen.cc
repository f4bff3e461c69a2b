// ring_screen: how soon a ring the CTI server sends is on the agent desk's screen.
//
//   ring_screen [SAMPLES]      default 300 samples
//
// The server is a thread of this process on the serving end cti-sim is built on
// (Lib/libRPC/server). The desk's window (offscreen) signs in to it as an agent. Each sample
// waits a random 0-199 ms once the desk is idle again (two periods of the control's timer, so
// that a ring falls anywhere between two of its ticks, as rings do), fires OnRing and takes
// the time at which the call title (objectName "callTitle") has been painted with
// "전화가 왔습니다"; an OnHangup then ends the ring for the next sample.
// Goal: median <= 20 ms, p99 <= 50 ms.
//
// The same ring sent to a control created on this thread (a TKavlonClient, no desk, no second
// thread) up to its RingBegin signal is printed as the control's share of the figure.
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "CLibRPC_Server.h"
#include "cti_records.h"
#include "desk_bench_loop.h"
#include "desk_bench_server.h"
#include "itxcti_script.h"
#include "kavlon_client.h"
#include "ui/desk_window.h"

namespace {

using deskbench::Clock;
using deskbench::NowNs;
using deskbench::Of;
using deskbench::RunUntil;
using deskbench::Stats;

const QString kRingTitle = QStringLiteral("전화가 왔습니다");

// Takes the time at which the call title has been painted showing a ring: after the label's
// own paint handler has run, which is what a person then sees.
class PaintClock : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint && receiver == title;
    const bool result = QApplication::notify(receiver, event);
    if (paint && armed && title->text().startsWith(kRingTitle)) {
      paintedNs = NowNs();
      armed = false;
    }
    return result;
  }
  QLabel* title = nullptr;
  bool armed = false;
  std::int64_t paintedNs = 0;
};

void Ring(rpcserver::CLibRPC_Server* server, int client) { deskbench::Ring(server, client, "R0001"); }

void Serve(rpcserver::CLibRPC_Server* server, std::atomic<int>* deskClient, std::atomic<int>* bareClient) {
  server->SetScript(kItxctiScript);
  server->OnMethod("Login", [server, deskClient, bareClient](const rpcserver::Request& r, Params* in, Data* ret,
                                                             Params*) {
    int status = 0, length = 0;
    const char* id = libRPC_GetParamString(in, "strID", &length, &status);
    const std::string who = id != nullptr ? std::string(id, static_cast<size_t>(length)) : std::string();
    if (who == "desk") *deskClient = r.nClientId;
    if (who == "bare") *bareClient = r.nClientId;
    libRPC_SetDataInt(ret, 1);
    server->FireEvent(r.nClientId, "OnLoginOk", nullptr, 0);
    return 1;
  });
  for (const char* name : {"ChangeState", "Answer", "Hangup", "Hold", "Mute"})
    server->OnMethod(name, [](const rpcserver::Request&, Params*, Data* ret, Params*) {
      libRPC_SetDataInt(ret, 1);
      return 1;
    });
  deskbench::ServeDeskQueries(server, 0);
  server->Listen("127.0.0.1", 0);
  server->Start();
}

// Runs the event loop for `ms`, as a desk waits between calls.
void Idle(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

  char pattern[] = "/tmp/ring-screen-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  setenv("VANTRIK_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
  setenv("VANTRIK_SYSTEM_REGISTRY_DIR", (dir + "/no-system-registry").c_str(), 1);
  setenv("WINDIR", (dir + "/windows").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("TELVOQ_SOUND_DEVICE", "null", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (std::system((std::string(REGSVR_PATH) + " /s " + TELVOQ_MODULE_PATH).c_str()) != 0) {
    std::fprintf(stderr, "ring_screen: regsvr failed\n");
    return 1;
  }

  rpcserver::CLibRPC_Server server;
  std::atomic<int> deskClient{0}, bareClient{0};
  Serve(&server, &deskClient, &bareClient);
  const int port = server.GetPort();

  PaintClock app(argc, argv);
  desk::DeskWindow window(desk::DeskWindow::Options{});
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowExposed(&window, 5000)) std::fprintf(stderr, "ring_screen: the window is not shown\n");
  app.title = window.findChild<QLabel*>("callTitle");
  if (app.title == nullptr) {
    std::fprintf(stderr, "ring_screen: the desk has no callTitle\n");
    return 1;
  }
  desk::SignInData in;
  in.host = "127.0.0.1";
  in.port = port;
  in.agentId = "desk";
  in.password = "x";
  in.extension = 3101;
  window.SignInNow(in, {});
  if (!RunUntil([&] { return window.session().link() == desk::Link::kSignedIn && deskClient.load() > 0; }, 10000)) {
    std::fprintf(stderr, "ring_screen: the desk did not sign in\n");
    return 1;
  }
  Idle(1500);  // past the control's first second, when its timer settles to its period

  std::mt19937 random(20261211);
  std::uniform_int_distribution<int> pause(0, 199);
  std::vector<double> deskMs;
  for (int i = 0; i < samples; ++i) {
    Idle(pause(random));
    app.armed = true;
    app.paintedNs = 0;
    const std::int64_t t0 = NowNs();
    Ring(&server, deskClient.load());
    if (!RunUntil([&] { return app.paintedNs != 0; }, 5000)) {
      std::fprintf(stderr, "ring_screen: the ring of sample %d was not painted\n", i);
      return 1;
    }
    deskMs.push_back(static_cast<double>(app.paintedNs - t0) / 1e6);
    server.FireEvent(deskClient.load(), "OnHangup", nullptr, 0);
    if (!RunUntil([&] { return !app.title->text().startsWith(kRingTitle); }, 5000)) {
      std::fprintf(stderr, "ring_screen: the ring of sample %d did not end\n", i);
      return 1;
    }
  }

  // The control alone, on this thread: the ring up to its RingBegin signal.
  std::string why;
  auto bare = host::TKavlonClient::Create(host::TKavlonClient::kClassId, &why);
  if (!bare) {
    std::fprintf(stderr, "ring_screen: %s\n", why.c_str());
    return 1;
  }
  bare->SetServerIP("127.0.0.1");
  bare->SetServerPort(port);
  bare->SetAgentID("bare");
  bare->SetAgentPassword("x");
  bare->SetMSIID(3102);
  if (bare->Login() != 1 || !RunUntil([&] { return bareClient.load() > 0; }, 5000)) return 1;
  Idle(1500);
  std::int64_t rangNs = 0;
  QObject::connect(bare.get(), &host::ControlEvents::RingBegin, [&](int) { rangNs = NowNs(); });
  std::vector<double> bareMs;
  for (int i = 0; i < samples; ++i) {
    Idle(pause(random));
    rangNs = 0;
    const std::int64_t t0 = NowNs();
    Ring(&server, bareClient.load());
    if (!RunUntil([&] { return rangNs != 0; }, 5000)) return 1;
    bareMs.push_back(static_cast<double>(rangNs - t0) / 1e6);
  }
  bare->Logout();
  bare.reset();

  const Stats d = Of(deskMs), b = Of(bareMs);
  std::printf("ring to the desk's painted call title: median %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n",
              d.median, d.p99, d.max, deskMs.size());
  std::printf("(share) ring to RingBegin of a control on this thread: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              b.median, b.p99, b.max);
  std::printf("goal: median <= 20 ms (%s), p99 <= 50 ms (%s)\n", d.median <= 20.0 ? "met" : "missed",
              d.p99 <= 50.0 ? "met" : "missed");
  std::fflush(stdout);
  server.Stop();
  if (std::system(("rm -rf " + dir).c_str()) != 0) std::fprintf(stderr, "ring_screen: %s is left\n", dir.c_str());
  return 0;
}
