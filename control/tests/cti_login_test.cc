// Login, administrator login, logout and the automatic re-login, against the serving end and
// against the CTI server simulator.
#include "cti_test_support.h"
#include "sim_test_util.h"

namespace {

using ctitest::Cp949;
using ctitest::ItxctiServer;
using ctitest::LogicUnderTest;

class CtiLogin : public ctitest::LogAndRegistry {};

// An agent login (HostLogin(false)) needs an MSIID, here 3101. The simulator runs the scripted
// scenario, so the name, group and last-login texts checked below are the ones the scenario
// answers with. Cp949 converts the UTF-8 literals so they compare equal to what the logic stores.
TEST_F(CtiLogin, AgentLoginAgainstTheSimulatorReadsTheLoginTextsAndFiresOnLoginOk) {
  auto sim = simtest::StartSimulator(simtest::kScenario);
  LogicUnderTest t(sim->GetPort());
  t.logic.SetAgentID("a1001");
  t.logic.SetAgentPassword("1234");
  t.logic.SetMSIID(3101);
  // The return value is the server's answer code; 1 means the login was accepted, and it sets both
  // the logged-in and re-login flags.
  ASSERT_EQ(t.logic.HostLogin(false), 1);
  EXPECT_TRUE(t.logic.IsLoggedIn());
  EXPECT_TRUE(t.logic.IsReLogin());
  EXPECT_EQ(t.logic.GetAgentName(), Cp949("김민수"));
  EXPECT_EQ(t.logic.GetGroupID(), "G01");
  EXPECT_EQ(t.logic.GetGroupName(), Cp949("상담1팀"));
  EXPECT_EQ(t.logic.GetLastLoginDate(), "2026-12-11 18:02:03");
  // Right after HostLogin returns, nothing has been fired. Events reach the owner only when a
  // timer tick and the delivery of posted messages run the logic's window procedure.
  EXPECT_TRUE(t.owner.fired.empty()) << "no event is fired from inside the host's call";
  // WaitFired ticks timer 1 and delivers queued messages until the event text is recorded or five
  // seconds pass.
  ASSERT_TRUE(t.owner.WaitFired("onLoginOk()"));
  ASSERT_TRUE(t.owner.WaitFired("StatusUpdate()")) << "posted by the host's login when it answers 1";
  // The simulator's own record of the agent shows that the login reached the serving end, not just
  // the client's flags.
  EXPECT_EQ(sim->AgentState("a1001"), ctisim::kStateLogin);
}

// Each case builds a fresh logic against the same simulator. The expected codes -3 and -5 are the
// answers the scenario gives for a wrong password and for that account, and HostLogin returns them
// unchanged.
TEST_F(CtiLogin, RefusedLoginClosesTheSessionAndReturnsTheServersCode) {
  auto sim = simtest::StartSimulator(simtest::kScenario);
  struct Case {
    const char* lpId;
    const char* lpPassword;
    int nCode;
  } kCases[] = {{"a1001", "wrong", -3}, {"a1003", "1234", -5}};
  for (const Case& c : kCases) {
    LogicUnderTest t(sim->GetPort());
    t.logic.SetAgentID(c.lpId);
    t.logic.SetAgentPassword(c.lpPassword);
    t.logic.SetMSIID(3001);
    // The case's id is streamed into the failure message so a failing row can be identified.
    EXPECT_EQ(t.logic.HostLogin(false), c.nCode) << c.lpId;
    EXPECT_FALSE(t.logic.IsLoggedIn());
    EXPECT_FALSE(t.logic.IsReLogin());
    EXPECT_EQ(t.logic.GetAgentName(), "");
    EXPECT_FALSE(t.owner.HasPosted(WM_CTI_STATUS_UPDATE));
    // Offhook answers 0 here because the refusal closed the session, so no request can be sent.
    EXPECT_EQ(t.logic.Offhook(), 0) << "the session is closed";
    // ErrorCodeToText takes a 16-bit code, so the int is narrowed; -3 and -5 fit unchanged. Each
    // refusal code must map to a text of its own rather than to the fixed text compared against.
    EXPECT_NE(CCTILogic::ErrorCodeToText(static_cast<std::int16_t>(c.nCode)), Cp949("알수 없는 에러코드"));
  }
}

// Both logins go to one recording server and run in separate scopes. Each LogicUnderTest is
// therefore built and destroyed on its own, and the calls list holds the agent Login first and the
// AdminLogin second.
TEST_F(CtiLogin, LoginSendsItsParametersToTheRightMethod) {
  ItxctiServer server;
  // Handlers must be registered before Start; any other method answers 1 without being recorded.
  server.Answer("Login", 1);
  server.Answer("AdminLogin", 1);
  server.Start();
  {
    LogicUnderTest t(server.Port());
    t.logic.SetAgentID("a1001");
    t.logic.SetAgentPassword("pw-1");
    t.logic.SetMSIID(3001);
    EXPECT_EQ(t.logic.HostLogin(false), 1);
    EXPECT_FALSE(t.logic.IsAdmin());
  }
  {
    // No SetMSIID here, so the MSIID keeps its default of -1.
    LogicUnderTest t(server.Port());  // defaults: MSIID -1, which an administrator may have
    t.logic.SetAgentID("boss");
    t.logic.SetAgentPassword("pw-2");
    EXPECT_EQ(t.logic.HostLogin(true), 1);
    EXPECT_TRUE(t.logic.IsAdmin());
  }
  auto calls = server.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].strMethod, "Login");
  EXPECT_EQ(calls[0].params["strID"], "a1001");
  EXPECT_EQ(calls[0].params["strPassword"], "pw-1") << "the password goes to the server as it is";
  // Record turns string parameters into their text and int parameters into "int:N". "3001"
  // arriving without that prefix shows the extension is sent as text.
  EXPECT_EQ(calls[0].params["strExtension"], "3001");
  EXPECT_EQ(calls[1].strMethod, "AdminLogin");
  // An MSIID of -1 is sent as an empty extension text rather than as "-1".
  EXPECT_EQ(calls[1].params["strExtension"], "") << "no extension: the empty text";
  // LogText joins every log file of this test, so neither password may appear anywhere in it.
  EXPECT_EQ(LogText().find("pw-1"), std::string::npos);
  EXPECT_EQ(LogText().find("pw-2"), std::string::npos);
}

// Each row is one AdminLogin answer. With 1, the flags are set, a status update is posted and the
// session is kept. With 0, or a positive value other than 1 such as 7, the flags are set and the
// session kept but nothing is posted. A negative answer clears the flags and closes the session.
TEST_F(CtiLogin, AnswersZeroAndNegativeAndOneSetTheFlagsAsTheySay) {
  struct Case {
    int nAnswer;
    bool bLoggedIn;
    bool bStatusUpdate;
    bool bSessionKept;
  } kCases[] = {{1, true, true, true}, {0, true, false, true}, {-3, false, false, false}, {7, true, false, true}};
  for (const Case& c : kCases) {
    ItxctiServer server;
    server.Answer("AdminLogin", c.nAnswer);
    // Answering "Answer" with 1 lets Offhook return 1 whenever the session is still open, so
    // bSessionKept reads directly off Offhook's result.
    server.Answer("Answer", 1);
    server.Start();
    LogicUnderTest t(server.Port());
    EXPECT_EQ(t.logic.HostLogin(true), c.nAnswer);
    EXPECT_EQ(t.logic.IsLoggedIn(), c.bLoggedIn) << c.nAnswer;
    // IsReLogin follows IsLoggedIn in every row.
    EXPECT_EQ(t.logic.IsReLogin(), c.bLoggedIn) << c.nAnswer;
    EXPECT_EQ(t.owner.HasPosted(WM_CTI_STATUS_UPDATE), c.bStatusUpdate) << c.nAnswer;
    EXPECT_EQ(t.logic.Offhook(), c.bSessionKept ? 1 : 0) << c.nAnswer;
  }
}

// The connection counter is bumped by the server's new-client handler. The first half shows that a
// plain Login(false) reuses an existing connection. The second half shows that a forced HostLogin
// opens a new one, and that a remembered login then posts a retry that logs in again.
TEST_F(CtiLogin, ForcedLoginReconnectsAndRetryUsesTheExistingConnection) {
  ItxctiServer server;
  std::atomic<int> nConnections{0};
  // The second handler is null, so disconnects are not counted.
  server.server.SetClientHandlers([&](int, const char*) { ++nConnections; }, nullptr);
  server.Answer("AdminLogin", 1);
  server.Start();
  LogicUnderTest t(server.Port());
  ASSERT_EQ(t.logic.HostLogin(true), 1);
  // WaitClient polls up to 500 times at 10 ms intervals, about five seconds.
  ASSERT_TRUE(server.WaitClient());
  EXPECT_EQ(t.logic.Login(false), 1);
  EXPECT_EQ(server.Calls().size(), 2u);
  EXPECT_EQ(nConnections.load(), 1) << "Login(false) with a connected session makes none";

  // Clearing the queue means HasPosted below sees only what the second HostLogin posted.
  t.owner.posted.clear();
  EXPECT_EQ(t.logic.HostLogin(true), 1);
  // The server accepts on its own thread, so this polls for up to 300 × 10 ms = 3 s for the second
  // connection.
  for (int i = 0; i < 300 && nConnections.load() < 2; ++i) usleep(10000);
  EXPECT_EQ(nConnections.load(), 2) << "Login(true) replaces the connection";
  ASSERT_TRUE(t.owner.HasPosted(WM_CTI_LOGIN_RETRY)) << "a remembered login asks for a retry on connect";
  t.owner.Deliver();
  // Four calls in total: the first AdminLogin, Login(false), the second HostLogin and the retry
  // delivered at the line above.
  EXPECT_EQ(server.Calls().size(), 4u) << "the retry logs in once more on the same connection";
  EXPECT_NE(LogText().find("CKavlonClientCtrl::OnEventLoginRetry"), std::string::npos);
}

// Logout closes the session, so Onhook then answers 0, yet IsLoggedIn stays true. Calling Logout
// again still returns 1.
TEST_F(CtiLogin, LogoutClosesTheSessionButLeavesTheFlags) {
  ItxctiServer server;
  server.Answer("AdminLogin", 1);
  server.Answer("Hangup", 1);
  server.Start();
  LogicUnderTest t(server.Port());
  ASSERT_EQ(t.logic.HostLogin(true), 1);
  EXPECT_EQ(t.logic.Onhook(), 1);
  EXPECT_EQ(t.logic.Logout(), 1);
  EXPECT_TRUE(t.logic.IsLoggedIn());
  EXPECT_EQ(t.logic.Onhook(), 0);
  EXPECT_EQ(t.logic.Logout(), 1) << "a second logout is harmless";
  EXPECT_NE(LogText().find("CCTILogic::Logout"), std::string::npos);
}

// The simulator goes away and comes back on the same port; the session notices, reconnects 30 s
// later (a fake clock, so nothing waits) and logs in again by itself, sending the last state.
TEST_F(CtiLogin, ReLoginAfterTheServerComesBack) {
  // The guard installs a clock that the test advances by hand, so the reconnect delay passes
  // without waiting.
  simtest::FakeClockGuard clock;
  auto sim = simtest::StartSimulator(simtest::kScenario);
  const int nPort = sim->GetPort();
  LogicUnderTest t(nPort);
  t.logic.SetAgentID("a1001");
  t.logic.SetAgentPassword("1234");
  t.logic.SetMSIID(3001);
  ASSERT_EQ(t.logic.HostLogin(false), 1);
  ASSERT_TRUE(t.owner.WaitFired("onLoginOk()"));
  ASSERT_EQ(t.logic.SetAgentState(3), 1);
  // The state change is confirmed by its event before the server goes away, so it is the state the
  // re-login has to resend.
  ASSERT_TRUE(t.owner.WaitFired("AgentState(0,0,3)"));

  // Destroying the simulator drops the session's connection.
  sim.reset();
  ASSERT_TRUE(t.owner.TickUntil([&] { return !t.logic.IsLoggedIn(); })) << "the lost connection is noticed";
  // The re-login flag survives the loss while the logged-in flag clears. This is what lets the
  // session log in again by itself.
  EXPECT_TRUE(t.logic.IsReLogin());

  // A new simulator is built by hand on the old port, so the address and port the session already
  // holds reach it again.
  ctisim::Options sOptions;
  sOptions.strAddress = "127.0.0.1";
  sOptions.nPort = nPort;
  sOptions.bLogMessages = false;
  std::string strError;
  ASSERT_TRUE(ctisim::ParseScenario(simtest::kScenario, &sOptions.scenario, &strError));
  auto back = std::make_unique<ctisim::CtiSimulator>(std::move(sOptions));
  ASSERT_EQ(back->Open(), 1);
  back->Start();

  // Clearing the record means WaitFired only accepts an onLoginOk produced by the automatic
  // re-login.
  t.owner.fired.clear();
  // 31000 ms is one second past the 30 s reconnect delay.
  clock.clock.Advance(31000);
  ASSERT_TRUE(t.owner.WaitFired("onLoginOk()"));
  EXPECT_TRUE(t.logic.IsLoggedIn());
  // State 3 is the value set before the loss, resent after the re-login.
  EXPECT_EQ(back->AgentState("a1001"), 3) << "the state before the loss is sent again";
  EXPECT_NE(LogText().find("::Callback_TermClientHandler"), std::string::npos);
  EXPECT_NE(LogText().find("::Callback_NewSocketHandler"), std::string::npos);
}

}  // namespace
