// Live mode serving a person at a desk: from the login of the agent's connection on, the
// schedule leaves that agent alone; while ready it is rung with a caller's data, a ring nobody
// answers goes back to ready, an answered customer hangs up after a while, and a transfer
// ends the call and puts the colleague on it; the monitoring records follow every step.
#include "clock.h"
#include "sim_test_util.h"

namespace {

class PersonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctisim::Options sOptions;
    sOptions.nLiveAgents = 2;
    sOptions.nSeed = 5;
    sim_ = simtest::StartSimulator("agent a1 1 A G1 N 3001\nagent a2 1 B G1 N 3002\n", sOptions);
    client_ = std::make_unique<simtest::Client>(sim_->GetPort());
    ASSERT_EQ(client_->Login("Login", "a1", "1", "3101"), 1);
    ASSERT_TRUE(client_->WaitEvents(1));
  }
  // Moves the fake clock on and gives the simulator's loop time to play what became due.
  void Pass(std::uint64_t nMs) {
    guard_.clock.Advance(nMs);
    usleep(100000);
  }
  // The events after index `from`, as "OnName detail".
  std::vector<std::string> Since(size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < client_->events.size(); ++i) {
      const simtest::SeenEvent& e = client_->events[i];
      out.push_back(e.strName + (e.strName == "OnChangeState" ? " " + e.Param("strStateCode") : ""));
    }
    return out;
  }

  simtest::FakeClockGuard guard_;
  std::unique_ptr<ctisim::CtiSimulator> sim_;
  std::unique_ptr<simtest::Client> client_;
};

TEST_F(PersonTest, AReadyPersonIsRungAnsweredAndHungUpOn) {
  ASSERT_EQ(client_->Call("ChangeState", {{"strStateCode", "3"}}), 1);
  ASSERT_TRUE(client_->WaitEvents(2));
  size_t seen = client_->events.size();
  Pass(5000);
  ASSERT_TRUE(client_->WaitEvents(seen + 2));
  EXPECT_EQ(Since(seen), (std::vector<std::string>{"OnRing", "OnChangeState 7"}));
  const simtest::SeenEvent& ring = client_->events[seen];
  EXPECT_EQ(ring.Param("strCallID").rfind("P3101-", 0), 0u) << ring.Param("strCallID");
  EXPECT_FALSE(ring.Param("strANI").empty());
  EXPECT_EQ(ring.Param("strDNIS"), "1588");
  EXPECT_NE(ring.Param("strUserData").find('~'), std::string::npos);
  EXPECT_EQ(sim_->AgentState("a1"), ctisim::kStateRinging);

  seen = client_->events.size();
  ASSERT_EQ(client_->Call("Answer"), 1);
  ASSERT_TRUE(client_->WaitEvents(seen + 1));
  EXPECT_EQ(sim_->AgentState("a1"), ctisim::kStateConsulting);
  // Held, the customer waits; retrieved, the customer hangs up within the longest call.
  ASSERT_EQ(client_->Call("Hold"), 1);
  Pass(120000);
  EXPECT_EQ(sim_->AgentState("a1"), ctisim::kStateConsulting);
  ASSERT_EQ(client_->Call("Hold"), 1);
  Pass(61000);
  ASSERT_TRUE(client_->WaitEvents(seen + 3));
  EXPECT_EQ(Since(seen), (std::vector<std::string>{"OnChangeState 4", "OnHangup", "OnChangeState 3"}));
}

TEST_F(PersonTest, AnUnansweredRingGoesBackToReadyAndTheScheduleLeavesThePersonAlone) {
  ASSERT_EQ(client_->Call("ChangeState", {{"strStateCode", "11"}}), 1);  // a break: no calls
  ASSERT_TRUE(client_->WaitEvents(2));
  Pass(300000);
  usleep(100000);
  EXPECT_EQ(Since(2), std::vector<std::string>{}) << "nothing moves a person on a break";
  EXPECT_EQ(sim_->AgentState("a1"), ctisim::kStateBreak);

  ASSERT_EQ(client_->Call("ChangeState", {{"strStateCode", "3"}}), 1);
  ASSERT_TRUE(client_->WaitEvents(3));
  Pass(5000);
  ASSERT_TRUE(client_->WaitEvents(5));
  Pass(21000);
  ASSERT_TRUE(client_->WaitEvents(7));
  EXPECT_EQ(Since(3), (std::vector<std::string>{"OnRing", "OnChangeState 7", "OnHangup", "OnChangeState 3"}));
}

TEST_F(PersonTest, ATransferEndsThePersonsCallAndPutsTheColleagueOnIt) {
  ASSERT_EQ(client_->Call("ChangeState", {{"strStateCode", "3"}}), 1);
  Pass(5000);
  ASSERT_TRUE(client_->WaitEvents(4));
  ASSERT_EQ(client_->Call("Answer"), 1);
  ASSERT_EQ(client_->Call("TransferEx", {{"strTarget", "3002"}}, {{"iMode", 1}}), 1);
  ASSERT_TRUE(client_->WaitEvents(7));
  EXPECT_EQ(Since(4), (std::vector<std::string>{"OnChangeState 4", "OnHangup", "OnChangeState 3"}));
  EXPECT_EQ(sim_->AgentState("a2"), ctisim::kStateConsulting);
  EXPECT_EQ(sim_->AgentState("a1"), ctisim::kStateReady);
}

}  // namespace
