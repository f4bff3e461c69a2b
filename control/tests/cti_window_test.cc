// The session logic behind a real message window, as the control will host it: timer 1 with a
// fake clock, events fired only from Pump, and a host that calls back into the control, or
// destroys it, from inside an event handler.
#include <algorithm>
#include <functional>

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
  void Fired(const std::string& strEvent) override {
    fired.push_back(strEvent);
    // The host's handler may destroy this control: call a copy, touch nothing afterwards.
    if (auto fn = onEvent) fn(strEvent);
  }

  platform::MessageWindow window;
  std::unique_ptr<CCTILogic> logic;
  std::function<void(const std::string&)> onEvent;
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
