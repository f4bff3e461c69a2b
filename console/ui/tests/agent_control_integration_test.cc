// The agent window with the real control: Telvoq.so registered by regsvr into the test's
// registry, created by its class ID on the control's thread, logging in to cti-sim on a free
// loopback port. Login, live tiles and counters; a control that is not registered; a refused
// login; a server that goes silent or drops the call, while the window keeps running.
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>

#include "monitoring/agent_control.h"
#include "loopback_listener.h"
#include "shell_integration_support.h"
#include "ui/grid/adv_grid.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

const char kScenario[] =
    "admin  admin  admin1234  관리자  G01  상담1팀\n"
    "agent  a1  1234  김민준  10  고객상담팀  3101\n"
    "agent  a2  1234  이서연  10  고객상담팀  3102\n"
    "agent  a3  1234  박도윤  20  해피콜팀  3201\n"
    "waiting 4\n";

class AgentControlTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    setenv("WINDIR", (dir_ + "/windows").c_str(), 1);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
    integ::Child regsvr({REGSVR_PATH, TELVOQ_MODULE_PATH}, dir_ + "/regsvr.out", dir_ + "/regsvr.err");
    ASSERT_EQ(regsvr.Wait(), 0) << regsvr.Out() << regsvr.Err();
    SetString("SOFTWARE\\Microsoft\\RUVO", "app1", "V1ZkU2RHRlhOSGhOYWswdw==");  // admin1234
    hostControl_ = true;
    controlName_ = "";  // the registered class ID
    directory_ = {{"a1", Cp("김민준"), "10", Cp("고객상담팀"), "3101"},
                  {"a2", Cp("이서연"), "10", Cp("고객상담팀"), "3102"},
                  {"a3", Cp("박도윤"), "20", Cp("해피콜팀"), "3201"}};
  }

  // cti-sim with the scenario and `options` on `port` (0: any free one); its port in port_.
  std::unique_ptr<integ::Child> StartSim(const std::vector<std::string>& options, int port = 0) {
    std::ofstream(dir_ + "/sim.scenario") << kScenario;
    return integ::StartCtiSim(dir_ + "/sim.scenario", options, dir_ + "/sim", port, &port_);
  }

  TfrmAgent_State* Start() {
    Create();
    win_->agentOptions.ctiPort = port_;
    win_->agentOptions.adminRetryMs = retryMs_;
    win_->show();
    EXPECT_TRUE(RunUntil([this] { return win_->frmAgent_State != nullptr && win_->frmAgent_State->Started(); }, 5000));
    return win_->frmAgent_State;
  }

  bool WaitForBoxes(std::size_t n, int ms) { return RunUntil([&] { return agentBoxes_.size() >= n; }, ms); }

  int port_ = 0;
  int retryMs_ = 30000;
};

TEST_F(AgentControlTest, LogsInAndShowsLiveAgentsAndCounters) {
  auto sim = StartSim({"--live", "3", "--seed", "4"});
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitForBoxes(1, 10000)) << sim->Out();
  EXPECT_EQ(agentBoxes_[0], "... 로그인...OK");
  EXPECT_TRUE(sim->WaitFor("AdminLogin id=[admin]", 5));
  // Within a few monitoring rounds every agent has logged in and the header has the figures.
  ASSERT_TRUE(RunUntil([&] { return Globals().LoginCount == 3; }, 15000)) << sim->Out();
  EXPECT_GE(Globals().QueueCount, 0);
  for (int c = 0; c < 3; ++c) {
    const std::string shown = w->advAgentState->ShownText(c, 0).toStdString();
    EXPECT_EQ(shown.find("로그아웃"), std::string::npos) << shown;
  }
  win_->Timer_AgentStateTimer();
  EXPECT_EQ(win_->pNumOfLogin->text(), "3");
  EXPECT_TRUE(w->Notice().isEmpty());
}

TEST_F(AgentControlTest, AControlThatIsNotRegisteredIsSaidOnceAndTheConsoleRunsOn) {
  controlName_ = "{00000000-0000-0000-0000-00000000BAD0}";
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitForBoxes(1, 5000));
  RunUntil([] { return false; }, 300);
  EXPECT_EQ(agentBoxes_.size(), 1u);
  EXPECT_NE(agentBoxes_[0].find("CTI 컨트롤"), std::string::npos) << agentBoxes_[0];
  EXPECT_NE(agentBoxes_[0].find("0x80040154"), std::string::npos) << "the reason's code is given";
  EXPECT_FALSE(w->Notice().isEmpty());
  EXPECT_NE(win_->ListBox1->item(0)->text().toStdString().find("CTI 컨트롤"), std::string::npos);
  // The tiles of the directory stay, and the rest of the console goes on.
  EXPECT_NE(w->advAgentState->ShownText(0, 0).toStdString().find("a1 (김민준)"), std::string::npos);
  EXPECT_TRUE(win_->timer_LTC->isActive() || win_->Timer_CallLog->isActive());
}

TEST_F(AgentControlTest, ARefusedLoginShowsBothMessagesInTurn) {
  SetString("SOFTWARE\\Microsoft\\RUVO", "app1", "WkROS2RtSnRaSGRaV0U1Ng==");  // a wrong password
  auto sim = StartSim({});
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitForBoxes(1, 10000)) << sim->Out();
  EXPECT_EQ(agentBoxes_[0].rfind("1:", 0), 0u) << agentBoxes_[0];
  EXPECT_GT(agentBoxes_[0].size(), 2u) << "the control's words for the code follow";
  ASSERT_TRUE(RunUntil([&] { return w->Messages().Waiting() == 1; }, 5000));
  w->Messages().Closed();
  ASSERT_EQ(agentBoxes_.size(), 2u);
  EXPECT_EQ(agentBoxes_[1].rfind("error:", 0), 0u) << agentBoxes_[1];
}

// A login the server refuses is not tried again, however short the retry period.
TEST_F(AgentControlTest, ARefusedLoginIsNotRetried) {
  SetString("SOFTWARE\\Microsoft\\RUVO", "app1", "WkROS2RtSnRaSGRaV0U1Ng==");  // a wrong password
  retryMs_ = 200;
  auto sim = StartSim({});
  ASSERT_NE(Start(), nullptr);
  ASSERT_TRUE(sim->WaitFor("AdminLogin id=[admin]", 10)) << sim->Out();
  RunUntil([] { return false; }, 1500);
  EXPECT_EQ(integ::Child::Count(sim->Out(), "AdminLogin id=[admin]"), 1) << sim->Out();
}

// A console switched on before the CTI server: AdminLogin is tried again until the server is
// up, with one box and one log line, and the agents appear without a restart.
TEST_F(AgentControlTest, ACtiServerThatComesUpLateIsLoggedInWithoutARestart) {
  int freePort = 0;
  {
    testnet::LoopbackListener probe;
    freePort = probe.Port();
  }
  port_ = freePort;
  retryMs_ = 300;
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitForBoxes(1, 5000));
  EXPECT_EQ(agentBoxes_[0].rfind("1:", 0), 0u) << agentBoxes_[0];
  RunUntil([] { return false; }, 1200);  // a few more attempts
  EXPECT_EQ(agentBoxes_.size(), 1u) << "one box however often it is tried";
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kRed);
  auto sim = StartSim({"--live", "3", "--seed", "4"}, freePort);
  ASSERT_EQ(port_, freePort);
  // The retry's timer runs on this thread: wait with the event loop running.
  ASSERT_TRUE(RunUntil([&] { return sim->Out().find("AdminLogin id=[admin]") != std::string::npos; }, 10000))
      << sim->Out();
  ASSERT_TRUE(RunUntil([&] { return Globals().LoginCount == 3; }, 15000)) << sim->Out();
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kGreen);
  int lines = 0;
  for (int i = 0; i < win_->ListBox1->count(); ++i) {
    lines += win_->ListBox1->item(i)->text().contains(QStringLiteral("] : 1:")) ? 1 : 0;
  }
  EXPECT_EQ(lines, 1) << "a line a minute at most";
}

// The control's call waits for an answer that never comes; the window must not.
TEST_F(AgentControlTest, ASilentServerNeverHoldsTheWindow) {
  auto sim = StartSim({"--silent", "AdminLogin"});
  QElapsedTimer t;
  t.start();
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(sim->WaitFor("name=[AdminLogin]", 10)) << sim->Out();
  // Two seconds of the event loop while the call is outstanding: no gap longer than 250 ms.
  qint64 worst = 0, last = t.elapsed();
  RunUntil([&] {
    const qint64 now = t.elapsed();
    worst = std::max(worst, now - last);
    last = now;
    return false;
  }, 2000);
  EXPECT_LT(worst, 250);
  EXPECT_TRUE(agentBoxes_.empty());
  // Closing the console does not wait for the call either.
  QElapsedTimer closing;
  closing.start();
  win_.reset();
  EXPECT_LT(closing.elapsed(), AgentControl::kStopWaitMs + 1000);
}

// A login whose connection is dropped under it gets no answer: the control gives 0, which is
// no error code, so no box; the window goes on and closes at once.
TEST_F(AgentControlTest, AServerThatDropsTheCallLeavesTheWindowRunning) {
  auto sim = StartSim({"--drop-after", "2"});  // a heartbeat first, then the login
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(sim->WaitFor("dropped after 2 messages", 10)) << sim->Out();
  QElapsedTimer t;
  t.start();
  qint64 worst = 0, last = 0;
  RunUntil([&] {
    const qint64 now = t.elapsed();
    worst = std::max(worst, now - last);
    last = now;
    return false;
  }, 1500);
  EXPECT_LT(worst, 250);
  EXPECT_TRUE(agentBoxes_.empty());
  QElapsedTimer closing;
  closing.start();
  win_.reset();
  EXPECT_LT(closing.elapsed(), AgentControl::kStopWaitMs + 1000);
}

}  // namespace
}  // namespace vantrik
