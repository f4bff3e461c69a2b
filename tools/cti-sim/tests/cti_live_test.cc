// The live mode: a seeded schedule that replays exactly, and a simulator that plays it.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "clock.h"
#include "cti_live.h"
#include "cti_records.h"
#include "sim_test_util.h"

namespace {

// Flattens each change into one line of all its fields, so two change lists compare as strings and
// a mismatch prints readably.
std::string Describe(const std::vector<ctisim::LiveChange>& changes) {
  std::string s;
  for (const auto& c : changes)
    s += std::to_string(c.nAtMs) + ":" + std::to_string(c.eKind) + ":" + std::to_string(c.nAgent) + ":" +
         std::to_string(c.nState) + ":" + std::to_string(c.nWaiting) + ":" + c.strCallId + "\n";
  return s;
}

TEST(LiveScheduleTest, SameSeedSameDayHoweverItIsStepped) {
  ctisim::LiveSchedule sInOne(7, 5, 2), sInSteps(7, 5, 2), sOther(8, 5, 2);
  std::vector<ctisim::LiveChange> stepped;
  // Steps of 1234 ms end at 599724 (486 steps); the Advance(600000) below covers the remaining 276
  // ms.
  for (std::uint64_t t = 0; t <= 600000; t += 1234) {
    auto part = sInSteps.Advance(t);
    stepped.insert(stepped.end(), part.begin(), part.end());
  }
  // Advancing to 600000 after stepping must yield the same changes as one call to 600000, so
  // stepping neither loses nor repeats a change.
  auto more = sInSteps.Advance(600000);
  stepped.insert(stepped.end(), more.begin(), more.end());
  std::vector<ctisim::LiveChange> whole = sInOne.Advance(600000);
  ASSERT_GT(whole.size(), 50u) << "ten minutes of five agents is busy";
  EXPECT_EQ(Describe(stepped), Describe(whole));
  // A different seed must give a different day.
  EXPECT_NE(Describe(sOther.Advance(600000)), Describe(whole));

  std::map<int, int> kinds;
  for (const auto& c : whole) ++kinds[c.eKind];
  EXPECT_GT(kinds[ctisim::LiveChange::kRing], 0);
  EXPECT_GT(kinds[ctisim::LiveChange::kHangup], 0);
  // 600 s at one waiting step every 5 s gives 120.
  EXPECT_EQ(kinds[ctisim::LiveChange::kWaiting], 120) << "one step every five seconds";
  for (size_t i = 1; i < whole.size(); ++i) ASSERT_LE(whole[i - 1].nAtMs, whole[i].nAtMs);
}

TEST(LiveSimTest, MonitoringRecordsFollowTheSeededSchedule) {
  simtest::FakeClockGuard guard;
  platform::FakeClock& fake = guard.clock;
  {
    ctisim::Options sOptions;
    sOptions.nLiveAgents = 4;
    sOptions.nSeed = 11;
    auto sim = simtest::StartSimulator("admin boss pw B G9 T\nagent a1 1 A G1 N 3001\nwaiting 3\n", sOptions);
    ASSERT_EQ(sim->AgentIds().size(), 4u) << "one from the scenario, three made up";

    // What the schedule says the states are after 95 s.
    ctisim::LiveSchedule sExpected(11, 4, 3);
    std::map<int, int> states;
    int nWaiting = 3;
    // Replays the same seed to 95 s: waiting changes set nWaiting, and every other change sets its
    // agent's state, with the last one winning.
    for (const auto& c : sExpected.Advance(95000)) {
      if (c.eKind == ctisim::LiveChange::kWaiting)
        nWaiting = c.nWaiting;
      else
        states[c.nAgent] = c.nState;
    }
    fake.Advance(95000);
    std::vector<std::string> ids = sim->AgentIds();
    // The simulator plays the clock on its own thread, so each value is polled for up to 300 × 10
    // ms = 3 s.
    for (int i = 0; i < 300 && sim->Waiting() != nWaiting; ++i) usleep(10000);
    for (int i = 0; i < 300 && sim->AgentState(ids[3]) != states[3]; ++i) usleep(10000);

    simtest::Client admin(sim->GetPort());
    ASSERT_EQ(admin.Login("AdminLogin", "boss", "pw", ""), 1);
    ASSERT_EQ(admin.Call("AdminGetAgentStateAll", {{"strGroupID", ""}, {"strACDGroupDN", ""}}), 1);
    std::string strList = admin.OutVariant("varAgentList");
    // One summary record followed by one record per agent: 5 × 136 bytes for 4 agents.
    ASSERT_EQ(strList.size(), 5u * 136u);
    int nReady = 0;
    for (int i = 0; i < 4; ++i) {
      cti::S_ADMIN_GET_AGENT_STATE_V1 r;
      // Agent i is in record i + 1; it is copied out of the byte string rather than cast in place.
      std::memcpy(&r, strList.data() + 136 * (i + 1), 136);
      EXPECT_EQ(cti::GetText(r.szAgentID, 64), ids[i]);
      EXPECT_EQ(cti::GetLE32(r.acCurrentState), states[i]) << "agent " << i;
      nReady += states[i] == ctisim::kStateReady ? 1 : 0;
    }
    cti::S_ADMIN_GET_AGENT_STATE_V1 sSummary;
    std::memcpy(&sSummary, strList.data(), 136);
    // The summary record reuses fields: the extension holds the agent count, the current state
    // holds the ready count, and the keep time holds the waiting count.
    EXPECT_EQ(cti::GetText(sSummary.szExtension, 64), "4");
    EXPECT_EQ(cti::GetLE32(sSummary.acCurrentState), nReady);
    EXPECT_EQ(cti::GetLE32(sSummary.acStateKeepTime), nWaiting);
    sim->Stop();
  }
}

// What the schedule says of one live agent at a time: its last change at or before then.
int ScheduledState(unsigned int nSeed, int nAgents, int nAgent, std::uint64_t nAtMs) {
  // Replays a fresh schedule from time 0; an agent with no change yet counts as logged out.
  ctisim::LiveSchedule s(nSeed, nAgents, 0);
  int nState = ctisim::kStateLogout;
  for (const auto& c : s.Advance(nAtMs))
    if (c.nAgent == nAgent) nState = c.nState;
  return nState;
}

// The demo's desk signs in as 1001 while the schedule works it: from its login on, 1001 is the
// person's, logged in (1) and still, until the person's first key; the others work on. When the
// desk goes, the schedule takes 1001 on again.
TEST(LiveSimTest, AnAgentAConnectionLogsInAsIsThePersonsFromItsLogin) {
  simtest::FakeClockGuard guard;
  ctisim::Options sOptions;
  sOptions.nLiveAgents = 12;
  sOptions.nSeed = 7;
  std::string strError;
  std::ifstream file(std::string(VANTRIK_SOURCE_DIR) + "/tools/cti-sim/scenarios/vt1001-demo.scn");
  std::stringstream text;
  text << file.rdbuf();
  auto sim = simtest::StartSimulator(text.str(), sOptions);
  auto WaitState = [&](const char* lpId, int nState) {
    for (int i = 0; i < 300 && sim->AgentState(lpId) != nState; ++i) usleep(10000);
    return sim->AgentState(lpId);
  };
  guard.clock.Advance(30000);
  const int nWorked = ScheduledState(7, 12, 0, 30000);
  // The schedule must have moved agent 0 (1001) off kStateLogin, so that the kStateLogin seen
  // after the desk's login shows the takeover.
  ASSERT_NE(nWorked, ctisim::kStateLogin);
  ASSERT_EQ(WaitState("1001", nWorked), nWorked) << "the schedule works 1001 before the desk comes";

  auto client = std::make_unique<simtest::Client>(sim->GetPort());
  ASSERT_EQ(client->Login("Login", "1001", "1234", "3101"), 1);
  EXPECT_EQ(sim->AgentState("1001"), ctisim::kStateLogin);
  // Twenty steps of 30 s: ten minutes, bringing the clock to 630000.
  for (int i = 0; i < 20; ++i) {
    guard.clock.Advance(30000);
    client->Settle();
  }
  EXPECT_EQ(client->Since(0), std::vector<std::string>{"OnLoginOk"}) << "ten minutes and no key";
  EXPECT_EQ(sim->AgentState("1001"), ctisim::kStateLogin);
  const int nOther = ScheduledState(7, 12, 1, 630000);
  EXPECT_EQ(WaitState("1002", nOther), nOther) << "the others work on";

  ASSERT_EQ(client->Call("ChangeState", {{"strStateCode", "3"}}), 1);
  guard.clock.Advance(4000);
  // Four seconds after becoming ready, the person is rung with a call ID built from the extension
  // of its login, 3101.
  EXPECT_EQ(client->Await(1, 3), (std::vector<std::string>{"OnChangeState 3", "OnRing P3101-0001", "OnChangeState 7"}));

  // Destroying the client closes its connection, which logs 1001 out.
  client.reset();
  EXPECT_EQ(WaitState("1001", ctisim::kStateLogout), ctisim::kStateLogout) << "logged out with its desk";
  guard.clock.Advance(600000);
  // The clock is now at 30000 + 600000 + 4000 + 600000 = 1234000.
  const int nAgain = ScheduledState(7, 12, 0, 1234000);
  EXPECT_EQ(WaitState("1001", nAgain), nAgain) << "the schedule's again";
  sim->Stop();
}

}  // namespace
