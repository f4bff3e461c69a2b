// The live mode: a seeded schedule that replays exactly, and a simulator that plays it.
#include <cstring>
#include <map>

#include "clock.h"
#include "cti_live.h"
#include "cti_records.h"
#include "sim_test_util.h"

namespace {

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
  for (std::uint64_t t = 0; t <= 600000; t += 1234) {
    auto part = sInSteps.Advance(t);
    stepped.insert(stepped.end(), part.begin(), part.end());
  }
  auto more = sInSteps.Advance(600000);
  stepped.insert(stepped.end(), more.begin(), more.end());
  std::vector<ctisim::LiveChange> whole = sInOne.Advance(600000);
  ASSERT_GT(whole.size(), 50u) << "ten minutes of five agents is busy";
  EXPECT_EQ(Describe(stepped), Describe(whole));
  EXPECT_NE(Describe(sOther.Advance(600000)), Describe(whole));

  std::map<int, int> kinds;
  for (const auto& c : whole) ++kinds[c.eKind];
  EXPECT_GT(kinds[ctisim::LiveChange::kRing], 0);
  EXPECT_GT(kinds[ctisim::LiveChange::kHangup], 0);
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
    for (const auto& c : sExpected.Advance(95000)) {
      if (c.eKind == ctisim::LiveChange::kWaiting)
        nWaiting = c.nWaiting;
      else
        states[c.nAgent] = c.nState;
    }
    fake.Advance(95000);
    std::vector<std::string> ids = sim->AgentIds();
    for (int i = 0; i < 300 && sim->Waiting() != nWaiting; ++i) usleep(10000);
    for (int i = 0; i < 300 && sim->AgentState(ids[3]) != states[3]; ++i) usleep(10000);

    simtest::Client admin(sim->GetPort());
    ASSERT_EQ(admin.Login("AdminLogin", "boss", "pw", ""), 1);
    ASSERT_EQ(admin.Call("AdminGetAgentStateAll", {{"strGroupID", ""}, {"strACDGroupDN", ""}}), 1);
    std::string strList = admin.OutVariant("varAgentList");
    ASSERT_EQ(strList.size(), 5u * 136u);
    int nReady = 0;
    for (int i = 0; i < 4; ++i) {
      cti::S_ADMIN_GET_AGENT_STATE_V1 r;
      std::memcpy(&r, strList.data() + 136 * (i + 1), 136);
      EXPECT_EQ(cti::GetText(r.szAgentID, 64), ids[i]);
      EXPECT_EQ(cti::GetLE32(r.acCurrentState), states[i]) << "agent " << i;
      nReady += states[i] == ctisim::kStateReady ? 1 : 0;
    }
    cti::S_ADMIN_GET_AGENT_STATE_V1 sSummary;
    std::memcpy(&sSummary, strList.data(), 136);
    EXPECT_EQ(cti::GetText(sSummary.szExtension, 64), "4");
    EXPECT_EQ(cti::GetLE32(sSummary.acCurrentState), nReady);
    EXPECT_EQ(cti::GetLE32(sSummary.acStateKeepTime), nWaiting);
    sim->Stop();
  }
}

TEST(LiveSimTest, AgentLoggedInAsALiveAgentGetsItsCallsAndStates) {
  simtest::FakeClockGuard guard;
  ctisim::Options sOptions;
  sOptions.nLiveAgents = 2;
  sOptions.nSeed = 3;
  auto sim = simtest::StartSimulator("agent a1 1 A G1 N 3001\n", sOptions);
  simtest::Client client(sim->GetPort());
  ASSERT_EQ(client.Login("Login", "a1", "1", ""), 1);
  ASSERT_TRUE(client.WaitEvents(1));

  // The events the schedule makes for agent 0 in two minutes, in order.
  std::vector<std::string> expected;
  ctisim::LiveSchedule sExpected(3, 2, 0);
  for (const auto& c : sExpected.Advance(120000)) {
    if (c.nAgent != 0) continue;
    if (c.eKind == ctisim::LiveChange::kRing) expected.push_back("OnRing " + c.strCallId);
    if (c.eKind == ctisim::LiveChange::kHangup) expected.push_back("OnHangup ");
    expected.push_back("OnChangeState " + std::to_string(c.nState));
  }
  ASSERT_GT(expected.size(), 4u);
  guard.clock.Advance(120000);
  ASSERT_TRUE(client.WaitEvents(1 + expected.size()));
  std::vector<std::string> seen;
  for (size_t i = 1; i < client.events.size(); ++i) {
    const simtest::SeenEvent& e = client.events[i];
    std::string strDetail = e.strName == "OnRing" ? e.Param("strCallID")
                            : e.strName == "OnChangeState" ? e.Param("strStateCode") : "";
    seen.push_back(e.strName + " " + strDetail);
  }
  EXPECT_EQ(seen, expected);
  sim->Stop();
}

}  // namespace
