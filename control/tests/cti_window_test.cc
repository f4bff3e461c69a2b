// The session logic behind a real message window, as the control will host it: timer 1 with a
// fake clock, events fired only from Pump, server events brought in between ticks by input on
// the connection, and a host that calls back into the control, or destroys it, from inside an
// event handler.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>

#include "cti_records.h"
#include "cti_test_support.h"
#include "sim_test_util.h"

namespace {

using ctitest::ItxctiServer;

// The control as far as the logic sees it: a message window whose procedure hands every
// message to the logic, and a recorder of the fired events with a hook for the host's handler.
class WindowedControl : public ctitest::RecordingOwner {
 public:
  WindowedControl()
      : window([this](std::uint32_t m, std::uint32_t w, std::uint32_t l) {
          if (m == platform::WM_TIMER) ++ticks;
          if (m == WM_CTI_SESSION_INPUT || m == WM_CTI_SESSION_MORE) ++inputRounds;
          if (logic) logic->WindowProc(m, w, l);
        }) {
    logic = std::make_unique<CCTILogic>(this);
  }
  ~WindowedControl() override { logic.reset(); }
  bool PostToWindow(std::uint32_t m, std::uint32_t w, std::uint32_t l) override { return window.Post(m, w, l); }
  bool SetWindowTimer(std::uint32_t id, std::uint32_t ms) override {
    timers[id] = ms;
    return window.SetTimer(id, ms);
  }
  bool KillWindowTimer(std::uint32_t id) override {
    timers.erase(id);
    return window.KillTimer(id);
  }
  bool WatchSocket(int fd, std::uint32_t msg) override {
    watched.insert(fd);
    return window.WatchSocket(fd, msg);
  }
  bool UnwatchSocket(int fd) override {
    watched.erase(fd);
    return window.UnwatchSocket(fd);
  }
  void Fired(const std::string& strEvent) override {
    fired.push_back(strEvent);
    // The host's handler may destroy this control: call a copy, touch nothing afterwards.
    if (auto fn = onEvent) fn(strEvent);
  }

  platform::MessageWindow window;
  std::unique_ptr<CCTILogic> logic;
  std::function<void(const std::string&)> onEvent;
  int ticks = 0;        // WM_TIMER delivered
  int inputRounds = 0;  // dispatcher rounds run for input on the connection
  std::set<int> watched;
};

class CtiWindow : public ctitest::LogAndRegistry {
 protected:
  // Pumps with the fake clock moving 100 ms a round until `done`, or a few seconds of real time.
  bool PumpUntil(platform::MessageWindow& window, const std::function<bool()>& done) {
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      clock_.clock.Advance(100);
      window.Pump();
      usleep(1000);
    }
    return true;
  }
  // Pumps whenever the window's descriptor wakes, the fake clock standing still, so no tick
  // is ever due: until `done`, or nMs of real time.
  static bool PumpWithoutTicks(platform::MessageWindow& window, const std::function<bool()>& done,
                               int nMs = 5000) {
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      pollfd p{window.Fd(), POLLIN, 0};
      if (poll(&p, 1, 50) == 1) window.Pump();
    }
    return true;
  }
  // A shown control past its first second, logged in as the administrator to `server`.
  void LogIn(WindowedControl& control, ItxctiServer& server) {
    control.logic->SetServerPort(server.Port());
    control.window.Show(200, 40);
    control.window.Pump();
    clock_.clock.Advance(1000);
    control.window.Pump();
    ASSERT_TRUE(Has(control.fired, "onInitializeEvent()"));
    ASSERT_EQ(control.logic->HostLogin(true), 1);
    ASSERT_TRUE(PumpWithoutTicks(control.window, [&] { return Has(control.fired, "StatusUpdate()"); }));
  }
  static bool Has(const std::vector<std::string>& fired, const std::string& strEvent) {
    return std::find(fired.begin(), fired.end(), strEvent) != fired.end();
  }
  simtest::FakeClockGuard clock_;
};

TEST_F(CtiWindow, ShownControlInitialisesAfterASecondAndThenDispatchesEveryTick) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.Start();
  WindowedControl control;
  control.logic->SetServerPort(server.Port());
  control.window.Show(200, 40);
  control.window.Pump();
  EXPECT_EQ(control.timers[CTI_TIMER_ID], 1000u);
  clock_.clock.Advance(999);
  control.window.Pump();
  EXPECT_TRUE(control.fired.empty());
  clock_.clock.Advance(1);
  control.window.Pump();
  EXPECT_EQ(control.fired, std::vector<std::string>{"onInitializeEvent()"});
  EXPECT_EQ(control.timers[CTI_TIMER_ID], 100u);

  ASSERT_EQ(control.logic->HostLogin(true), 1);
  EXPECT_EQ(control.fired.size(), 1u) << "nothing fires inside the host's call";
  ASSERT_TRUE(PumpUntil(control.window, [&] { return Has(control.fired, "StatusUpdate()"); }));
  ASSERT_GT(server.Fire("OnRing", {{"strCallID", "C7"}, {"strUserData", "x~y"}}), 0);
  ASSERT_TRUE(PumpUntil(control.window, [&] { return Has(control.fired, "RingBegin(1030)"); }))
      << "the timer's dispatch brings the event in, the next Pump fires it";
  EXPECT_EQ(control.logic->GetCallID(), "C7");
  EXPECT_EQ(std::count(control.fired.begin(), control.fired.end(), "onInitializeEvent()"), 1);
}

// Server events come in as soon as they arrive, not at the next tick: the clock stands still
// and no WM_TIMER is delivered, yet a burst of four events (which may well arrive in one
// piece) reaches the host whole and in the server's order. The periodic queries keep their
// cadence: counted in ticks since they were switched on, as if no event had come between.
TEST_F(CtiWindow, ServerEventsArriveBetweenTicksInOrderAndLeaveThePeriodicQueriesOnTheirTicks) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  std::atomic<int> queueQueries{0}, monitorQueries{0};
  server.server.OnPropertyGet("VATTR_QUEUE_SIMPLE_INFO_V1", [&](const rpcserver::Request&, Data* psValue) {
    ++queueQueries;
    cti::VATTR_QUEUE_SIMPLE_INFO_V1 sInfo{};
    libRPC_SetDataVariant(psValue, &sInfo, sizeof sInfo);
    return 1;
  });
  server.server.OnMethod("AdminGetAgentStateAll", [&](const rpcserver::Request&, Params*, Data* psReturn,
                                                      Params* psOut) {
    ++monitorQueries;
    libRPC_SetDataInt(psReturn, 1);
    libRPC_SetParam(psOut, "iNumOfList", 0);
    return 1;
  });
  server.Start();
  WindowedControl control;
  LogIn(control, server);
  control.logic->SetStatusUpdateTimer(2);         // a queue query every 20 ticks
  control.logic->StartAgentMonitoring("G1", "");  // a monitoring query every 30 ticks
  const int queueBefore = queueQueries.load();

  const auto burst = [&](const std::string& strCallID) {
    control.fired.clear();
    const int nTicks = control.ticks;
    ASSERT_GT(server.Fire("OnRing", {{"strCallID", strCallID}, {"strUserData", "a~b"}}), 0);
    ASSERT_GT(server.Fire("OnChangeState", {{"strStateCode", "11"}}), 0);
    ASSERT_GT(server.Fire("OnHangup"), 0);
    ASSERT_GT(server.Fire("OnChangeState", {{"strStateCode", "0"}}), 0);
    ASSERT_TRUE(PumpWithoutTicks(control.window, [&] { return control.fired.size() >= 4; }))
        << "the events waited for a tick";
    const std::vector<std::string> want = {"RingBegin(1030)", "AgentState(0,0,11)", "RingStop()",
                                           "AgentState(0,0,0)"};
    EXPECT_EQ(control.fired, want);
    EXPECT_EQ(control.ticks, nTicks) << "delivered without a timer tick";
    EXPECT_EQ(control.logic->GetCallID(), strCallID);
  };
  const auto tick = [&](int n) {
    for (int i = 0; i < n; ++i) {
      clock_.clock.Advance(100);
      control.window.Pump();
    }
    control.window.Pump();  // what the last tick posted
  };

  burst("R1");
  tick(5);
  burst("R2");
  burst("R3");
  tick(14);
  EXPECT_EQ(queueQueries.load(), queueBefore) << "19 ticks: the events must not count as ticks";
  tick(1);
  EXPECT_EQ(queueQueries.load(), queueBefore + 1);
  EXPECT_EQ(monitorQueries.load(), 0);
  burst("R4");
  tick(9);
  EXPECT_EQ(monitorQueries.load(), 0);
  tick(1);
  EXPECT_EQ(monitorQueries.load(), 1);
  EXPECT_EQ(queueQueries.load(), queueBefore + 1);
  tick(10);
  EXPECT_EQ(queueQueries.load(), queueBefore + 2);
  EXPECT_EQ(std::count(control.fired.begin(), control.fired.end(), "onInitializeEvent()"), 0);
}

// The watch follows the connection: a loss gives the lost one up, the reconnect 30 s later is
// watched anew (its events come in between ticks again), and a logout leaves nothing watched.
TEST_F(CtiWindow, AReconnectedSessionIsWatchedAnewAndAClosedOneNotAtAll) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.Answer("ChangeState", 1);
  server.Start();
  WindowedControl control;
  LogIn(control, server);
  ASSERT_EQ(control.watched.size(), 1u);

  ASSERT_TRUE(server.WaitClient());
  ASSERT_EQ(server.server.CloseClient(server.server.GetClients().front()), 1);
  ASSERT_TRUE(PumpWithoutTicks(control.window, [&] { return control.watched.empty(); }))
      << "the loss came in as input and the lost connection was given up";
  EXPECT_FALSE(control.logic->IsLoggedIn());
  const int nRoundsAfterLoss = control.inputRounds;
  PumpWithoutTicks(control.window, [] { return false; }, 300);
  EXPECT_EQ(control.inputRounds, nRoundsAfterLoss) << "no input is taken from a lost connection";
  EXPECT_LE(nRoundsAfterLoss, 4);

  clock_.clock.Advance(30 * 1000);  // the reconnect is due; the tick makes it, and logs in again
  control.window.Pump();
  ASSERT_TRUE(PumpWithoutTicks(control.window, [&] { return !control.watched.empty() && control.logic->IsLoggedIn(); }));
  ASSERT_TRUE(server.WaitClient());
  control.fired.clear();
  const int nTicks = control.ticks;
  ASSERT_GT(server.Fire("OnRing", {{"strCallID", "R9"}, {"strUserData", ""}}), 0);
  ASSERT_TRUE(PumpWithoutTicks(control.window, [&] { return Has(control.fired, "RingBegin(1030)"); }));
  EXPECT_EQ(control.ticks, nTicks);

  EXPECT_EQ(control.logic->Logout(), 1);
  EXPECT_TRUE(control.watched.empty());
  const int nRoundsAtLogout = control.inputRounds;
  PumpWithoutTicks(control.window, [] { return false; }, 300);
  EXPECT_EQ(control.inputRounds, nRoundsAtLogout) << "a closed session is not read";
}

// A message that arrives in two pieces is read whole once its second piece is there, and the
// window is not woken over and over while the first piece waits for it.
TEST_F(CtiWindow, AnEventInTwoPiecesIsDeliveredWholeWithoutSpinning) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.Start();
  WindowedControl control;
  LogIn(control, server);
  ASSERT_TRUE(server.WaitClient());
  const int nClient = server.server.GetClients().front();
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strCallID", "P1");
  libRPC_SetParam(&sIn, "strUserData", "x");
  int nLength = 0;
  char* lpEvent = libRPC_Message_PackEvent(nullptr, 'F', "OnRing", &sIn, 77, 0, &nLength);
  libRPC_FreeParams(&sIn);
  ASSERT_NE(lpEvent, nullptr);
  control.fired.clear();
  const int nRounds = control.inputRounds;
  ASSERT_EQ(server.server.SendRaw(nClient, lpEvent, 10), 1);  // part of the header
  std::thread rest([&] {
    usleep(200 * 1000);
    server.server.SendRaw(nClient, lpEvent + 10, nLength - 10);
  });
  const bool bRang = PumpWithoutTicks(control.window, [&] { return Has(control.fired, "RingBegin(1030)"); });
  rest.join();
  std::free(lpEvent);
  ASSERT_TRUE(bRang);
  EXPECT_EQ(control.logic->GetCallID(), "P1");
  EXPECT_LE(control.inputRounds - nRounds, 4) << "rounds run for one event";
  EXPECT_TRUE(control.logic->IsLoggedIn()) << "the connection is intact";
}

TEST_F(CtiWindow, LogoutFromInsideOnLoginFailIsSafe) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.Answer("Hold", 1);
  server.Start();
  WindowedControl control;
  control.logic->SetServerPort(server.Port());
  control.onEvent = [&](const std::string& strEvent) {
    if (strEvent.rfind("onLoginFail", 0) == 0) {
      EXPECT_EQ(control.logic->Logout(), 1);
      EXPECT_EQ(control.logic->Hold(), 0) << "the session is gone";
    }
  };
  control.window.Show(10, 10);
  ASSERT_EQ(control.logic->HostLogin(true), 1);
  ASSERT_TRUE(PumpUntil(control.window, [&] { return Has(control.fired, "onInitializeEvent()"); }));
  ASSERT_GT(server.Fire("OnLoginFail", {}, {{"iErrorCode", -6}}), 0);
  ASSERT_TRUE(PumpUntil(control.window, [&] { return Has(control.fired, "onLoginFail(-6)"); }));
  for (int i = 0; i < 20; ++i) {
    clock_.clock.Advance(100);
    control.window.Pump();
  }
  EXPECT_EQ(control.logic->Hold(), 0);
}

TEST_F(CtiWindow, ControlDestroyedInsideAMonitoringHandlerDeliversNothingMore) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.server.OnMethod("AdminGetAgentStateAll", [](const rpcserver::Request&, Params*, Data* psReturn,
                                                     Params* psOut) {
    std::string strBytes(3 * sizeof(cti::S_ADMIN_GET_AGENT_STATE_V1), '\0');
    for (int i = 0; i < 3; ++i) {
      auto* r = reinterpret_cast<cti::S_ADMIN_GET_AGENT_STATE_V1*>(strBytes.data()) + i;
      cti::PutText(r->szAgentID, 64, "a" + std::to_string(i));
    }
    libRPC_SetDataInt(psReturn, 1);
    libRPC_SetParam(psOut, "iNumOfList", 3);
    Data d;
    libRPC_InitData(&d);
    libRPC_SetDataVariant(&d, strBytes.data(), static_cast<int>(strBytes.size()));
    libRPC_AddParam(psOut, "varAgentList", &d);
    return 1;
  });
  server.Start();
  auto control = std::make_unique<WindowedControl>();
  control->logic->SetServerPort(server.Port());
  std::vector<std::string> seen;
  control->onEvent = [&](const std::string& strEvent) {
    seen.push_back(strEvent);
    if (strEvent.rfind("onAgentMonitoringData", 0) == 0) {
      control->PostToWindow(WM_CTI_STATUS_UPDATE, 0, 0);  // queued, never to be delivered
      control.reset();
    }
  };
  control->window.Show(10, 10);
  ASSERT_EQ(control->logic->HostLogin(true), 1);
  control->logic->StartAgentMonitoring("", "");
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (control && std::chrono::steady_clock::now() < tEnd) {
    clock_.clock.Advance(100);
    control->window.Pump();
  }
  ASSERT_EQ(control, nullptr) << "the handler destroyed the control";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "onAgentMonitoringData(a0,,0,0)") << "the first record, and nothing after it";
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const std::string& e) { return e.rfind("onAgentMonitoringData", 0) == 0; }),
            1);
}

}  // namespace
