// The simulator as the control meets it: logins and their events, the login properties, queue
// figures, agent lists, the administrator's monitoring records and the commands.
#include <cstring>

#include "cti_records.h"
#include "sim_test_util.h"

namespace {

using simtest::Client;
using simtest::Cp949;

// Each test gets its own simulator started from simtest::kScenario, so logins and states from one
// test never reach another.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { sim_ = simtest::StartSimulator(simtest::kScenario); }
  std::unique_ptr<ctisim::CtiSimulator> sim_;
};

// A successful login answers 1, and OnLoginOk carries no parameters. The login properties are then
// read back one text query at a time, and the simulator's own record of a1001 is kStateLogin.
TEST_F(SimTest, AgentLoginAnswersOneFiresOnLoginOkAndFillsTheLoginProperties) {
  Client client(sim_->GetPort());
  ASSERT_EQ(client.nConnect, 1);
  EXPECT_EQ(client.Login("Login", "a1001", "1234", "3101"), 1);
  EXPECT_EQ(client.nLastResult, 1);
  ASSERT_TRUE(client.WaitEvents(1));
  EXPECT_EQ(client.events[0].strName, "OnLoginOk");
  EXPECT_TRUE(client.events[0].params.empty());

  EXPECT_EQ(client.Text("SATTR_AGENT_NAME"), Cp949("김민수"));
  EXPECT_EQ(client.Text("SATTR_GROUP_ID"), "G01");
  EXPECT_EQ(client.Text("SATTR_GROUP_NAME"), Cp949("상담1팀"));
  EXPECT_EQ(client.Text("SATTR_LAST_LOGIN_TIME"), "2026-12-11 18:02:03");
  EXPECT_EQ(client.Text("SATTR_AGENT_ID"), "a1001");
  EXPECT_EQ(sim_->AgentState("a1001"), ctisim::kStateLogin);
}

// Each refusal, including the scenario's configured -5 for a1003, is both the login answer and the
// OnLoginFail error code. The connection then stays logged out, so a property query returns empty
// text with kNotLoggedIn.
TEST_F(SimTest, LoginFailuresAnswerTheCodeAndFireOnLoginFailWithIt) {
  struct Case {
    const char* lpMethod;
    const char* lpId;
    const char* lpPassword;
    int nCode;
  } kCases[] = {
      {"Login", "a1001", "wrong", ctisim::kLoginFailed},
      {"Login", "nobody", "1234", ctisim::kLoginFailed},
      {"Login", "boss", "pw", ctisim::kLoginFailed},        // an administrator is no agent
      {"AdminLogin", "a1002", "1234", ctisim::kLoginFailed},  // nor the other way round
      {"Login", "a1003", "1234", -5},                        // configured in the scenario
  };
  for (const Case& c : kCases) {
    // A new connection per case, so one refused login cannot leave state behind for the next.
    Client client(sim_->GetPort());
    EXPECT_EQ(client.Login(c.lpMethod, c.lpId, c.lpPassword, ""), c.nCode) << c.lpMethod << " " << c.lpId;
    // Read while the answer was awaited: a client that closes on the answer still gets it.
    EXPECT_EQ(client.events.size(), 1u) << c.lpId;
    ASSERT_TRUE(client.WaitEvents(1)) << c.lpId;
    EXPECT_EQ(client.events[0].strName, "OnLoginFail");
    EXPECT_EQ(client.events[0].nErrorCode, c.nCode);
    EXPECT_EQ(client.Text("SATTR_AGENT_NAME"), "");
    EXPECT_EQ(client.nLastResult, ctisim::kNotLoggedIn);
  }
}

// While the first connection holds a1002, a second login as a1002 is refused with
// kAlreadyLoggedIn. After that connection closes, the test polls up to 300 times at 10 ms, about 3
// s, for the simulator to notice and log the agent out, and only then logs in again.
TEST_F(SimTest, SecondConnectionCannotLogInAsTheSameAgentUntilTheFirstGoes) {
  auto first = std::make_unique<Client>(sim_->GetPort());
  ASSERT_EQ(first->Login("Login", "a1002", "1234", ""), 1);
  Client second(sim_->GetPort());
  EXPECT_EQ(second.Login("Login", "a1002", "1234", ""), ctisim::kAlreadyLoggedIn);
  first.reset();
  for (int i = 0; i < 300 && sim_->AgentState("a1002") != ctisim::kStateLogout; ++i) usleep(10000);
  EXPECT_EQ(sim_->AgentState("a1002"), ctisim::kStateLogout) << "the agent logs out with its connection";
  EXPECT_EQ(second.Login("Login", "a1002", "1234", ""), 1);
}

// After ChangeState 3 the variant holds 15 32-bit figures, 60 bytes in all. Byte 12 starts figure
// 3, whose value 4 fits in one byte, so finding 4 there shows the low byte comes first.
TEST_F(SimTest, QueueFiguresAreFifteenLittleEndianNumbers) {
  Client agent(sim_->GetPort());
  ASSERT_EQ(agent.Login("Login", "a1001", "1234", ""), 1);
  ASSERT_EQ(agent.Call("ChangeState", {{"strStateCode", "3"}}), 1);
  std::string strInfo = agent.Variant("VATTR_QUEUE_SIMPLE_INFO_V1");
  ASSERT_EQ(strInfo.size(), 60u);
  const int kExpected[15] = {3, 1, 1, 4, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(cti::GetLE32(strInfo.data() + 4 * i), kExpected[i]) << "figure " << i;
  EXPECT_EQ(static_cast<unsigned char>(strInfo[12]), 4) << "little-endian: the low byte first";
}

// Group G01 lists two agents, one record each. The logged-in agent carries the extension given at
// login; the logged-out one keeps its scenario extension and state.
TEST_F(SimTest, AgentListCarriesOneRecordPerAgentOfTheGroup) {
  Client client(sim_->GetPort());
  ASSERT_EQ(client.Login("Login", "a1001", "1234", "3101"), 1);
  EXPECT_EQ(client.Call("GetAgentList", {{"strGroupID", "G01"}, {"strACDGroupDN", ""}}, {{"iIsLogined", 0}}), 1);
  EXPECT_EQ(libRPC_GetParamInt(&client.sOut, "iNumOfList", nullptr), 2);
  std::string strList = client.OutVariant("varAgentList");
  ASSERT_EQ(strList.size(), 2 * sizeof(cti::S_AGENT_INFO_V1));
  cti::S_AGENT_INFO_V1 r[2];
  std::memcpy(r, strList.data(), sizeof r);
  EXPECT_EQ(cti::GetText(r[0].szAgentID, 64), "a1001");
  EXPECT_EQ(cti::GetText(r[0].szAgentName, 64), Cp949("김민수"));
  EXPECT_EQ(cti::GetText(r[0].szGroupID, 64), "G01");
  EXPECT_EQ(cti::GetText(r[0].szGroupName, 64), Cp949("상담1팀"));
  EXPECT_EQ(cti::GetText(r[0].szExtension, 64), "3101") << "the extension given at login";
  EXPECT_EQ(cti::GetLE16(r[0].acState), ctisim::kStateLogin);
  // Records are 336 bytes each, as the one-record list below shows, and bytes 320 to 327 of the
  // first record are expected to be zero.
  EXPECT_EQ(strList.substr(320, 8), std::string(8, '\0'));
  EXPECT_EQ(cti::GetText(r[1].szAgentName, 64), Cp949("이 서연"));
  EXPECT_EQ(cti::GetText(r[1].szExtension, 64), "3002");
  EXPECT_EQ(cti::GetLE16(r[1].acState), ctisim::kStateLogout);

  // An empty group ID with iIsLogined 1 selects across all groups, and only a1001 is logged in,
  // hence one record of 336 bytes.
  EXPECT_EQ(client.Call("GetAgentList", {{"strGroupID", ""}, {"strACDGroupDN", ""}}, {{"iIsLogined", 1}}), 1);
  EXPECT_EQ(libRPC_GetParamInt(&client.sOut, "iNumOfList", nullptr), 1) << "logged-in agents of every group";
  EXPECT_EQ(client.OutVariant("varAgentList").size(), 336u);
}

// This test builds its own simulator after installing the fake clock. The first record is the
// ADMIN summary, whose fields carry counts rather than an agent's data: the extension field holds
// the number of logged-in agents as text, the state field the ready agents and the keep-time field
// the waiting customers.
TEST(SimMonitorTest, AdminRecordSumsUpAndAgentRecordsKeepTheirTime) {
  simtest::FakeClockGuard guard;
  platform::FakeClock& fake = guard.clock;
  {
    auto sim = simtest::StartSimulator(simtest::kScenario);
    Client admin(sim->GetPort());
    ASSERT_EQ(admin.Login("AdminLogin", "boss", "pw", ""), 1);
    Client agent(sim->GetPort());
    ASSERT_EQ(agent.Login("Login", "a1002", "1234", "3202"), 1);
    ASSERT_EQ(agent.Call("ChangeState", {{"strStateCode", "3"}}), 1);
    // 75000 ms on the fake clock shows up as a keep time of 75, so the record counts in seconds.
    fake.Advance(75000);

    EXPECT_EQ(admin.Call("AdminGetAgentStateAll", {{"strGroupID", ""}, {"strACDGroupDN", ""}}), 1);
    EXPECT_EQ(libRPC_GetParamInt(&admin.sOut, "iNumOfList", nullptr), 4);
    std::string strList = admin.OutVariant("varAgentList");
    // The ADMIN summary first, then the scenario's three agents in order, each record 136 bytes.
    ASSERT_EQ(strList.size(), 4u * 136u);
    auto Record = [&](int i) {
      cti::S_ADMIN_GET_AGENT_STATE_V1 r;
      std::memcpy(&r, strList.data() + 136 * i, 136);
      return r;
    };
    cti::S_ADMIN_GET_AGENT_STATE_V1 sSummary = Record(0);
    EXPECT_EQ(cti::GetText(sSummary.szAgentID, 64), "ADMIN");
    EXPECT_EQ(cti::GetText(sSummary.szExtension, 64), "1") << "logged-in agents as decimal text";
    EXPECT_EQ(cti::GetLE32(sSummary.acCurrentState), 1) << "ready agents";
    EXPECT_EQ(cti::GetLE32(sSummary.acStateKeepTime), 4) << "waiting customers";
    cti::S_ADMIN_GET_AGENT_STATE_V1 sAgent = Record(2);
    EXPECT_EQ(cti::GetText(sAgent.szAgentID, 64), "a1002");
    EXPECT_EQ(cti::GetText(sAgent.szExtension, 64), "3202");
    EXPECT_EQ(cti::GetLE32(sAgent.acCurrentState), ctisim::kStateReady);
    EXPECT_EQ(cti::GetLE32(sAgent.acStateKeepTime), 75);
    EXPECT_EQ(cti::GetLE32(Record(1).acCurrentState), ctisim::kStateLogout);
    EXPECT_EQ(cti::GetText(Record(3).szAgentID, 64), "a1003");
    // Pins the last eight bytes of the a1002 record as raw bytes, independent of the GetLE32 reads
    // above.
    EXPECT_EQ(strList.substr(136 * 2 + 128, 8), std::string("\x03\0\0\0\x4B\0\0\0", 8)) << "exact bytes";

    // Filtering by G02 keeps the summary record and the one agent of that group.
    EXPECT_EQ(admin.Call("AdminGetAgentStateAll", {{"strGroupID", "G02"}, {"strACDGroupDN", ""}}), 1);
    EXPECT_EQ(libRPC_GetParamInt(&admin.sOut, "iNumOfList", nullptr), 2) << "ADMIN and the one agent of G02";
    // Stopped inside the block, before the guard that installed the fake clock is destroyed.
    sim->Stop();
  }
}

// Before login every command answers kNotLoggedIn. After login, commands answer 1 except Hold,
// which answers the scenario's configured result -14.
TEST_F(SimTest, CommandsAnswerOneOrTheConfiguredCodeAndFireTheirEvents) {
  Client client(sim_->GetPort());
  EXPECT_EQ(client.Call("Answer"), ctisim::kNotLoggedIn) << "before any login";
  ASSERT_EQ(client.Login("Login", "a1001", "1234", ""), 1);
  ASSERT_TRUE(client.WaitEvents(1));
  struct Case {
    const char* lpMethod;
    std::vector<std::pair<const char*, std::string>> texts;
    std::vector<std::pair<const char*, int>> ints;
    int nExpected;
  } kCases[] = {
      {"Answer", {}, {}, 1},
      {"Mute", {}, {}, 1},
      {"Hold", {}, {}, -14},
      {"PlayDTMF", {{"strDigits", "*#1"}}, {}, 1},
      {"TransferEx", {{"strTarget", "3002"}}, {{"iMode", 1}}, 1},
      {"ConferenceEx", {{"strTarget", "3002"}}, {{"iMode", 0}}, 1},
      {"SetCallerID", {{"strCallerID", "0212345678"}}, {}, 1},
      {"MakeCallEx", {{"strTarget", "01012345678"}}, {{"iMode", 0}, {"iDoRecord", 1}, {"iOutboundType", 0}}, 1},
  };
  for (const Case& c : kCases) EXPECT_EQ(client.Call(c.lpMethod, c.texts, c.ints), c.nExpected) << c.lpMethod;
  // Nothing rang, so only the call made is one: Answer and the transfers had no call to work on.
  ASSERT_TRUE(client.WaitEvents(2));
  // MakeCallEx's state change is the one event the table causes; it puts the agent into the
  // talking state.
  EXPECT_EQ(client.events[1].Brief(), "OnChangeState 5");
  EXPECT_EQ(sim_->AgentState("a1001"), ctisim::kStateTalking);

  // A break chosen during a call takes effect at once and fires OnChangeState with the code 11.
  EXPECT_EQ(client.Call("ChangeState", {{"strStateCode", "11"}}), 1);
  ASSERT_TRUE(client.WaitEvents(3));
  EXPECT_EQ(client.events[2].Brief(), "OnChangeState 11");
  EXPECT_EQ(sim_->AgentState("a1001"), ctisim::kStateBreak);

  // The call ends; the break the agent chose during it stays.
  EXPECT_EQ(client.Call("Hangup"), 1);
  EXPECT_EQ(client.Await(3, 1), std::vector<std::string>{"OnHangup"});
  EXPECT_EQ(sim_->AgentState("a1001"), ctisim::kStateBreak);
}

// Scripted events follow the login in order: a ring at 0 ms, a hangup at 50 ms and a state change
// at 100 ms. Quoting keeps the call ID's surrounding blanks, and OnRing carries five parameters,
// strCallID first and vCallAttachedData last.
TEST(SimCallTest, ScriptedCallRingsAndHangsUpAfterTheLogin) {
  auto sim = simtest::StartSimulator(std::string(simtest::kScenario) +
                                     "ring a1001 0 \"  C-77  \" 0212345678 1588 \"A~B~C\"\n"
                                     "hangup a1001 50\n"
                                     "state a1001 100 3\n");
  Client client(sim->GetPort());
  ASSERT_EQ(client.Login("Login", "a1001", "1234", ""), 1);
  ASSERT_TRUE(client.WaitEvents(4));
  EXPECT_EQ(client.events[0].strName, "OnLoginOk");
  const simtest::SeenEvent& ring = client.events[1];
  EXPECT_EQ(ring.strName, "OnRing");
  ASSERT_EQ(ring.params.size(), 5u);
  EXPECT_EQ(ring.params[0].first, "strCallID");
  EXPECT_EQ(ring.params[0].second, "  C-77  ");
  EXPECT_EQ(ring.Param("strANI"), "0212345678");
  EXPECT_EQ(ring.Param("strDNIS"), "1588");
  EXPECT_EQ(ring.Param("strUserData"), "A~B~C");
  EXPECT_EQ(ring.params[4].first, "vCallAttachedData");
  EXPECT_EQ(client.events[2].strName, "OnHangup");
  EXPECT_EQ(client.events[3].strName, "OnChangeState");
  EXPECT_EQ(client.events[3].Param("strStateCode"), "3");
}

}  // namespace
