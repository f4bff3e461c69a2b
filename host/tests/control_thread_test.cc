// The control on its own thread against cti-sim: results and events come back on the
// caller's thread in the order they happened, a control that cannot be made is said and its
// calls dropped, and a silent server holds only the control's thread.
#include "control_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codepage.h"
#include "shell_integration_support.h"

namespace host {
namespace {

QCoreApplication* App() {
  static int argc = 1;
  static char name[] = "host_control_thread_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return app;
}

const char kScenario[] =
    "admin  boss  secret  관리자  G01  상담1팀\n"
    "agent  a1  1234  김민준  10  고객상담팀  3101\n"
    "ring   a1  800  C0001  0212345678  1588  \"홍길동~VIP\"\n"
    "waiting 4\n";

class ControlThreadTest : public ModuleTestDir {
 protected:
  void SetUp() override {
    App();
    ModuleTestDir::SetUp();
    integ::Child regsvr({REGSVR_PATH, TELVOQ_MODULE_PATH}, dir_ + "/regsvr.out", dir_ + "/regsvr.err");
    ASSERT_EQ(regsvr.Wait(), 0) << regsvr.Out() << regsvr.Err();
  }

  // The peer goes first, so that a control thread a silent peer held inside a call comes back
  // and ends within the test, not while the process ends.
  void TearDown() override {
    sim_.reset();
    EXPECT_TRUE(ControlThread::EndLeftThreads(10000)) << "a control thread is still inside a call";
    ModuleTestDir::TearDown();
  }

  void StartSim(const std::vector<std::string>& options) {
    std::ofstream(dir_ + "/sim.scenario") << kScenario;
    sim_ = integ::StartCtiSim(dir_ + "/sim.scenario", options, dir_ + "/sim", 0, &port_);
    ASSERT_GT(port_, 0);
  }

  static bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    return true;
  }

  // Points the control at cti-sim as agent a1 (nothing is sent until Login).
  void Configure(ControlThread& host) {
    const int port = port_;
    host.Run([port](TKavlonClient& c) {
      c.SetServerIP("127.0.0.1");
      c.SetServerPort(port);
      c.SetAgentID("a1");
      c.SetAgentPassword("1234");
      c.SetMSIID(3101);
    });
  }

  std::unique_ptr<integ::Child> sim_;
  int port_ = 0;
};

TEST_F(ControlThreadTest, ResultsAndEventsArriveOnTheCallersThreadInTheirOrder) {
  StartSim({});
  ControlThread host("telvoq");
  std::vector<std::string> seen;
  bool offThread = false;
  auto note = [&](const std::string& what) {
    if (QThread::currentThread() != App()->thread()) offThread = true;
    seen.push_back(what);
  };
  QObject::connect(&host, &ControlThread::created, [&] { note("created"); });
  QObject::connect(&host, &ControlThread::onLoginOk, [&] { note("onLoginOk"); });
  QObject::connect(&host, &ControlThread::RingBegin, [&](int e) { note("RingBegin " + std::to_string(e)); });
  QObject::connect(&host, &ControlThread::AgentState,
                   [&](int, int, int s) { note("AgentState " + std::to_string(s)); });

  // Results come in the order of the calls, whatever events fire between them.
  std::vector<std::string> results;
  auto result = [&](const std::string& what) {
    note(what);
    results.push_back(what);
  };
  host.Create(TKavlonClient::kClassId);
  Configure(host);
  host.Run([](TKavlonClient& c) { return c.Login(); }, [&](int r) { result("Login " + std::to_string(r)); });
  host.Run([](TKavlonClient& c) { return c.GetAgentName(); }, [&](const QByteArray& name) {
    std::string utf8;
    platform::Cp949ToUtf8(name.toStdString(), &utf8);
    result("name " + utf8);
  });
  host.Run([](TKavlonClient& c) { return c.GetGroupID(); }, [&](const QByteArray& g) { result("group " + g.toStdString()); });
  ASSERT_TRUE(RunUntil([&] { return host.Pending() == 0; }, 10000));
  EXPECT_EQ(results, (std::vector<std::string>{"Login 1", "name 김민준", "group 10"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "created");

  // The ring comes as an event; what it carried is read from the control afterwards.
  ASSERT_TRUE(RunUntil([&] { return std::find(seen.begin(), seen.end(), "RingBegin 1030") != seen.end(); }, 10000))
      << sim_->Out();
  QByteArray callId;
  host.Run([](TKavlonClient& c) { return c.GetCallID(); }, [&](const QByteArray& id) { callId = id; });
  int answered = 0, ready = 0;
  host.Run([](TKavlonClient& c) { return c.Offhook(); }, [&](int r) { answered = r; });
  host.Run([](TKavlonClient& c) { return c.SetAgentState(3); }, [&](int r) { ready = r; });
  ASSERT_TRUE(RunUntil([&] { return std::find(seen.begin(), seen.end(), "AgentState 3") != seen.end(); }, 10000))
      << sim_->Out();
  EXPECT_EQ(callId, QByteArray("C0001"));
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(sim_->WaitFor("Answer", 5)) << sim_->Out();
  EXPECT_FALSE(offThread);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "onLoginOk"), seen.end());
}

// A command's own event, sent by the server before its answer, comes back before the result:
// a desk that ends a call must not see the call's state after its own hang-up.
TEST_F(ControlThreadTest, TheEventsACallBroughtComeBackAheadOfItsResult) {
  StartSim({});
  ControlThread host("telvoq");
  std::vector<std::string> seen;
  QObject::connect(&host, &ControlThread::AgentState, [&](int, int, int s) { seen.push_back("state " + std::to_string(s)); });
  host.Create(TKavlonClient::kClassId);
  Configure(host);
  int login = 0;
  host.Run([](TKavlonClient& c) { return c.Login(); }, [&](int r) { login = r; });
  ASSERT_TRUE(RunUntil([&] { return host.Pending() == 0; }, 10000));
  ASSERT_EQ(login, 1);
  for (int code : {12, 3, 11}) {
    host.Run([code](TKavlonClient& c) { return c.SetAgentState(static_cast<std::int16_t>(code)); },
             [&, code](int r) { seen.push_back("result " + std::to_string(code) + " " + std::to_string(r)); });
  }
  ASSERT_TRUE(RunUntil([&] { return host.Pending() == 0 && seen.size() >= 6; }, 10000)) << sim_->Out();
  EXPECT_EQ(seen, (std::vector<std::string>{"state 12", "result 12 1", "state 3", "result 3 1", "state 11",
                                            "result 11 1"}))
      << sim_->Out();
}

TEST_F(ControlThreadTest, AControlThatIsNotRegisteredIsSaidAndItsCallsAreDropped) {
  ControlThread host("telvoq");
  QString why;
  bool created = false, ran = false;
  QObject::connect(&host, &ControlThread::createFailed, [&](const QString& w) { why = w; });
  QObject::connect(&host, &ControlThread::created, [&] { created = true; });
  host.Create("{00000000-1111-2222-3333-444444444444}");
  host.Run([](TKavlonClient& c) { return c.Login(); }, [&](int) { ran = true; });
  ASSERT_TRUE(RunUntil([&] { return !why.isEmpty() && host.Pending() == 0; }, 5000));
  EXPECT_FALSE(created);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(host.Created());
  EXPECT_TRUE(why.contains("0x80040154")) << why.toStdString();  // class not registered
}

TEST_F(ControlThreadTest, ASilentServerHoldsOnlyTheControlsThread) {
  StartSim({"--silent", "Login"});
  auto host = std::make_unique<ControlThread>("telvoq");
  host->Create(TKavlonClient::kClassId);
  Configure(*host);
  bool answered = false;
  host->Run([](TKavlonClient& c) { return c.Login(); }, [&](int) { answered = true; });
  ASSERT_TRUE(sim_->WaitFor("Login", 10)) << sim_->Out();

  // The caller's loop runs on while the login waits for its answer.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  EXPECT_TRUE(RunUntil([&] { return ticks >= 20; }, 2000));
  EXPECT_FALSE(answered);
  EXPECT_EQ(host->Pending(), 1);

  QElapsedTimer closing;
  closing.start();
  host.reset();
  EXPECT_LT(closing.elapsed(), ControlThread::kStopWaitMs + 1000);
}

}  // namespace
}  // namespace host
