// The calls as a CTI server gives them, in every mode: a ring nobody answers is withdrawn after
// its time; a call that ends puts the agent in the scenario's after-call state, told with
// OnChangeState after the OnHangup; a transfer rings a colleague at a desk with the caller's
// data; an agent's own choice of state outlives the call.
#include "clock.h"
#include "sim_test_util.h"

namespace {

using simtest::Client;
using Events = std::vector<std::string>;

const char kAgents[] = "agent a1 1 A G1 N 3001\nagent a2 1 B G1 N 3002\n";
const char kRing[] = "ring a1 0 C1 0212345678 1588 \"x~y\"\n";

// A simulator with the two agents and the scenario's lines, and a client logged in as a1 that
// has had its login and whatever rang at once.
struct Desk {
  Desk(const std::string& strLines, ctisim::Options sOptions = {}) {
    sim = simtest::StartSimulator(std::string(kAgents) + strLines, sOptions);
    client = std::make_unique<Client>(sim->GetPort());
    EXPECT_EQ(client->Login("Login", "a1", "1", ""), 1);
    client->Settle();
  }
  ~Desk() {
    client.reset();
    sim->Stop();
  }
  std::unique_ptr<ctisim::CtiSimulator> sim;
  std::unique_ptr<Client> client;
};

class CallTest : public ::testing::Test {
 protected:
  // Moves the fake clock on and lets what became due reach the clients.
  void Pass(std::uint64_t nMs, std::initializer_list<Client*> clients) {
    guard_.clock.Advance(static_cast<std::int64_t>(nMs));
    for (Client* c : clients) c->Settle();
  }
  simtest::FakeClockGuard guard_;
};

TEST_F(CallTest, ARingNobodyAnswersIsWithdrawnAfterItsTime) {
  struct Case {
    std::string strLines;
    std::uint64_t nTimeoutMs;  // 0: never withdrawn
  } kCases[] = {
      {kRing, 20000},  // the default
      {std::string("ring-timeout 5000\n") + kRing, 5000},
      {"ring-timeout 5000\nring a1 0 C1 0212345678 1588 \"x~y\" 1500\n", 1500},  // the ring's own
      {std::string("ring-timeout 0\n") + kRing, 0},
  };
  for (const Case& c : kCases) {
    Desk d(c.strLines);
    Client& client = *d.client;
    ASSERT_EQ(client.Await(0, 2), (Events{"OnLoginOk", "OnRing C1"})) << c.strLines;
    Pass(c.nTimeoutMs == 0 ? 3600000 : c.nTimeoutMs - 1, {&client});
    EXPECT_EQ(client.Since(2), Events{}) << c.strLines;
    EXPECT_EQ(d.sim->AgentState("a1"), ctisim::kStateRinging) << c.strLines;
    if (c.nTimeoutMs == 0) {
      EXPECT_EQ(client.Call("Answer"), 1);
      EXPECT_EQ(client.Await(2, 1), (Events{"OnChangeState 4"})) << "still there to be answered";
      continue;
    }
    Pass(1, {&client});
    EXPECT_EQ(client.Await(2, 2), (Events{"OnHangup", "OnChangeState 3"})) << c.strLines;
    EXPECT_EQ(d.sim->AgentState("a1"), ctisim::kStateReady) << c.strLines;
    EXPECT_EQ(client.Call("Answer"), 1);
    client.Settle();
    EXPECT_EQ(client.Since(4), Events{}) << "a withdrawn ring cannot be answered";
  }
}

// Agent a1 answers its ring, agent a2 chooses a break while rung: a1's call lasts, a2 hears of
// the withdrawn ring and keeps its break.
TEST_F(CallTest, AnAnsweredRingStaysAndAStateChosenDuringTheRingIsKept) {
  Desk d(std::string(kRing) + "ring a2 0 C2 0311112222 1577 z\n");
  Client& a1 = *d.client;
  Client a2(d.sim->GetPort());
  ASSERT_EQ(a2.Login("Login", "a2", "1", ""), 1);
  ASSERT_EQ(a2.Await(0, 2), (Events{"OnLoginOk", "OnRing C2"}));
  ASSERT_EQ(a1.Call("Answer"), 1);
  ASSERT_EQ(a2.Call("ChangeState", {{"strStateCode", "11"}}), 1);
  Pass(20000, {&a1, &a2});
  EXPECT_EQ(a1.Await(2, 1), (Events{"OnChangeState 4"}));
  EXPECT_EQ(a2.Await(2, 2), (Events{"OnChangeState 11", "OnHangup"}));
  EXPECT_EQ(d.sim->AgentState("a1"), ctisim::kStateConsulting);
  EXPECT_EQ(d.sim->AgentState("a2"), ctisim::kStateBreak);
}

TEST_F(CallTest, AfterACallTheAgentIsInTheScenariosAfterCallStateAndStaysThere) {
  enum End { kCustomer, kAgent, kTransfer };
  struct Config {
    const char* lpLines;
    int nState;
  } kConfigs[] = {
      {"", ctisim::kStateReady},
      {"after-call 15\n", ctisim::kStateWork},
      {"after-call 15\nafter-call a1 12\n", ctisim::kStateMeal},  // the agent's own line wins
      {"after-call a1 12\nafter-call 15\n", ctisim::kStateMeal},  // in any order
  };
  for (const Config& c : kConfigs) {
    for (End e : {kCustomer, kAgent, kTransfer}) {
      SCOPED_TRACE(std::string(c.lpLines) + " ending " + std::to_string(e));
      Desk d(std::string(c.lpLines) + kRing + (e == kCustomer ? "hangup a1 5000\n" : ""));
      Client& client = *d.client;
      ASSERT_EQ(client.Call("Answer"), 1);
      ASSERT_EQ(client.Await(0, 3), (Events{"OnLoginOk", "OnRing C1", "OnChangeState 4"}));
      if (e == kCustomer) Pass(5000, {&client});
      if (e == kAgent) {
        EXPECT_EQ(client.Call("Hangup"), 1);
      } else if (e == kTransfer) {
        EXPECT_EQ(client.Call("TransferEx", {{"strTarget", "3002"}}, {{"iMode", 1}}), 1);
      }
      EXPECT_EQ(client.Await(3, 2), (Events{"OnHangup", "OnChangeState " + std::to_string(c.nState)}));
      EXPECT_EQ(d.sim->AgentState("a1"), c.nState);
      Pass(600000, {&client});
      EXPECT_EQ(client.Since(5), Events{}) << "nothing moves the agent on";
      EXPECT_EQ(d.sim->AgentState("a1"), c.nState);
    }
  }
}

TEST_F(CallTest, AHangupWithoutACallChangesNothing) {
  Desk d("");
  ASSERT_EQ(d.client->Call("ChangeState", {{"strStateCode", "3"}}), 1);
  EXPECT_EQ(d.client->Call("Hangup"), 1);
  EXPECT_EQ(d.client->Call("TransferEx", {{"strTarget", "3002"}}, {{"iMode", 1}}), 1);
  EXPECT_EQ(d.client->Await(0, 2), (Events{"OnLoginOk", "OnChangeState 3"}));
  EXPECT_EQ(d.sim->AgentState("a1"), ctisim::kStateReady);
}

// The colleague at a desk is rung with the transferred caller; one on a break is not.
TEST_F(CallTest, ATransferRingsAReadyColleagueAtADeskWithTheCallersData) {
  for (const char* lpColleagueState : {"3", "11"}) {
    SCOPED_TRACE(lpColleagueState);
    Desk d(kRing);
    Client a2(d.sim->GetPort());
    ASSERT_EQ(a2.Login("Login", "a2", "1", "3102"), 1);
    ASSERT_EQ(a2.Call("ChangeState", {{"strStateCode", lpColleagueState}}), 1);
    ASSERT_EQ(d.client->Call("Answer"), 1);
    ASSERT_EQ(d.client->Call("TransferEx", {{"strTarget", "3102"}}, {{"iMode", 1}}), 1);
    if (std::string(lpColleagueState) == "11") {
      EXPECT_EQ(a2.Await(0, 2), (Events{"OnLoginOk", "OnChangeState 11"}));
      continue;
    }
    ASSERT_EQ(a2.Await(0, 4), (Events{"OnLoginOk", "OnChangeState 3", "OnRing C1", "OnChangeState 7"}));
    const simtest::SeenEvent& ring = a2.events[2];
    EXPECT_EQ(ring.Param("strANI"), "0212345678");
    EXPECT_EQ(ring.Param("strDNIS"), "1588");
    EXPECT_EQ(ring.Param("strUserData"), "x~y");
    EXPECT_EQ(d.sim->AgentState("a2"), ctisim::kStateRinging);
  }
}

// In live mode the person at a desk works the same calls: in after-call work it is offered no
// call until it is ready again, and its rings wait the scenario's ring time.
TEST_F(CallTest, APersonInAfterCallWorkIsNotRungUntilReadyAgain) {
  ctisim::Options sOptions;
  sOptions.nLiveAgents = 2;
  sOptions.nSeed = 5;
  Desk d("after-call 15\nring-timeout 8000\n", sOptions);
  Client& client = *d.client;
  ASSERT_EQ(client.Call("ChangeState", {{"strStateCode", "3"}}), 1);
  Pass(4000, {&client});
  ASSERT_EQ(client.Await(1, 3), (Events{"OnChangeState 3", "OnRing P3001-0001", "OnChangeState 7"}));
  Pass(7999, {&client});
  EXPECT_EQ(client.events.size(), 4u) << "still ringing";
  Pass(1, {&client});
  ASSERT_EQ(client.Await(4, 2), (Events{"OnHangup", "OnChangeState 3"})) << "withdrawn after the ring time";

  Pass(4000, {&client});
  ASSERT_EQ(client.Await(6, 2), (Events{"OnRing P3001-0002", "OnChangeState 7"}));
  ASSERT_EQ(client.Call("Answer"), 1);
  Pass(60000, {&client});  // the customer hangs up within the longest call
  ASSERT_EQ(client.Await(8, 3), (Events{"OnChangeState 4", "OnHangup", "OnChangeState 15"}));
  Pass(600000, {&client});
  EXPECT_EQ(client.events.size(), 11u) << "no call in after-call work";
  EXPECT_EQ(d.sim->AgentState("a1"), ctisim::kStateWork);
  ASSERT_EQ(client.Call("ChangeState", {{"strStateCode", "3"}}), 1);
  Pass(4000, {&client});
  EXPECT_EQ(client.Await(11, 3), (Events{"OnChangeState 3", "OnRing P3001-0003", "OnChangeState 7"}));
}

}  // namespace
