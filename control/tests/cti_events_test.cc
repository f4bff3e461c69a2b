// Server events as the host sees them: posted first, fired only when the host's message loop
// delivers; the ring data and its item store; state changes; timer 1.
#include <tuple>

#include "cti_test_support.h"

namespace {

using ctitest::ItxctiServer;
using ctitest::LogicUnderTest;

// SetUp logs in, delivers whatever the login posted and then clears the fired list. Each test
// therefore starts with only its own events.
class CtiEvents : public ctitest::LogAndRegistry {
 protected:
  // The base fixture's SetUp runs first, before the server starts.
  void SetUp() override {
    LogAndRegistry::SetUp();
    server_.Answer("AdminLogin", 1);
    server_.Answer("ChangeState", 1);
    server_.Start();
    t_ = std::make_unique<LogicUnderTest>(server_.Port());
    ASSERT_EQ(t_->logic.HostLogin(true), 1);
    t_->owner.Deliver();
    t_->owner.fired.clear();
  }
  // Fires an event and pumps until the logic has fired `strExpected`.
  void FireAndWait(const char* lpEvent, std::vector<std::pair<const char*, std::string>> texts,
                   std::vector<std::pair<const char*, int>> ints, const std::string& strExpected) {
    // The fired list is cleared before firing, so afterwards it holds only what this event caused.
    t_->owner.fired.clear();
    // Fire's result must be positive for the event to count as sent.
    ASSERT_GT(server_.Fire(lpEvent, texts, ints), 0) << lpEvent;
    ASSERT_TRUE(t_->owner.WaitFired(strExpected)) << lpEvent << " -> " << strExpected;
  }
  CCTILogic& Logic() { return t_->logic; }

  ItxctiServer server_;
  std::unique_ptr<LogicUnderTest> t_;
};

// WM_TIMER ticks are driven, 1 ms apart and up to 5000 times, until something is posted. OnHangup
// must post exactly one WM_CTI_RING_STOP and fire nothing until Deliver.
TEST_F(CtiEvents, EventsAreFiredOnlyWhenTheHostDeliversThePostedMessage) {
  ASSERT_GT(server_.Fire("OnHangup"), 0);
  auto& owner = t_->owner;
  for (int i = 0; i < 5000 && owner.posted.empty(); ++i) {
    Logic().WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
    usleep(1000);
  }
  ASSERT_EQ(owner.posted.size(), 1u);
  EXPECT_EQ(owner.posted.front().uMsg, WM_CTI_RING_STOP);
  EXPECT_TRUE(owner.fired.empty()) << "the callback only posts";
  owner.Deliver();
  EXPECT_EQ(owner.fired, std::vector<std::string>{"RingStop()"});
  EXPECT_NE(LogText().find("::Callback_EventHandler-OnHangup"), std::string::npos);
  EXPECT_NE(LogText().find("CKavlonClientCtrl::OnEventRingStop"), std::string::npos);
}

// The call ID loses its surrounding blanks. The user data "A~B~C" becomes item 1030 with three
// fields, indexed from 1; index 0 and index 4 give "". Other item IDs report no fields, and the
// two setters return -99 without changing the store.
TEST_F(CtiEvents, RingStoresTheTrimmedCallIDAndTheUserData) {
  FireAndWait("OnRing", {{"strCallID", "  A12  "}, {"strANI", "0212345678"}, {"strDNIS", "1588"}, {"strUserData", "A~B~C"}},
              {}, "RingBegin(1030)");
  EXPECT_EQ(Logic().GetCallID(), "A12");
  EXPECT_EQ(Logic().GetItemCount(1030), 3);
  EXPECT_EQ(Logic().GetField(1030, 2), "B");
  EXPECT_EQ(Logic().GetFieldLength(1030, 2), 1);
  EXPECT_EQ(Logic().GetFieldLength(1030, 1), 1);
  EXPECT_EQ(Logic().GetField(1030, 4), "");
  EXPECT_EQ(Logic().GetField(1030, 0), "");
  EXPECT_EQ(Logic().GetItemCount(1130), 0);
  EXPECT_EQ(Logic().GetItemCount(1180), 0);
  EXPECT_EQ(Logic().GetItemCount(7), 0);
  EXPECT_EQ(Logic().GetField(7, 1), "");
  EXPECT_EQ(Logic().SetItemCount(1030, 5), -99);
  EXPECT_EQ(Logic().SetField(1030, 1, "x"), -99);
  EXPECT_EQ(Logic().GetField(1030, 1), "A") << "the setters change nothing";
  EXPECT_NE(LogText().find("CCTILogic::GetField(1030, 2)"), std::string::npos);
  EXPECT_NE(LogText().find("CKavlonClientCtrl::OnEventRingBegin(1030)"), std::string::npos);
}

// The ring's numbers are kept for GetStatusInfo alone: the ring fires the same one event and
// writes the same log lines with or without them, and the next ring replaces them.
TEST_F(CtiEvents, RingNumbersAreAnsweredByStatusInfoAndChangeNothingElse) {
  // ANI and DNIS are empty before any ring.
  EXPECT_EQ(Logic().GetStatusInfo("ANI"), "") << "before any ring";
  EXPECT_EQ(Logic().GetStatusInfo("DNIS"), "");
  // Fires one OnRing and checks that it produced exactly one event. It then returns the new log
  // lines without their stamps: each line is kept from the first "CCTILogic" or "::Callback", and
  // lines with neither are dropped. Because npos is the largest size_t, min picks whichever of the
  // two was found.
  auto ringLines = [&](std::vector<std::pair<const char*, std::string>> texts) {
    const std::size_t before = LogText().size();
    FireAndWait("OnRing", std::move(texts), {}, "RingBegin(1030)");
    EXPECT_EQ(t_->owner.fired, std::vector<std::string>{"RingBegin(1030)"});
    std::string lines = LogText().substr(before);
    std::string words;  // the lines without their time stamps
    for (std::size_t at = 0; at < lines.size();) {
      // When no newline follows, find gives npos and min clamps it to the size. The last line is
      // still read, and at becomes size + 1, which ends the loop.
      const std::size_t end = std::min(lines.find('\n', at), lines.size());
      const std::string line = lines.substr(at, end - at);
      const std::size_t text = line.find("CCTILogic");
      const std::size_t cb = line.find("::Callback");
      const std::size_t from = std::min(text, cb);
      if (from != std::string::npos) words += line.substr(from) + "\n";
      at = end + 1;
    }
    return words;
  };
  const std::string withNumbers =
      ringLines({{"strCallID", "C7"}, {"strANI", " 0212345678 "}, {"strDNIS", "1588"}, {"strUserData", "A~B"}});
  // The ANI loses its blanks, so " 0212345678 " becomes "0212345678".
  EXPECT_EQ(Logic().GetStatusInfo("ANI"), "0212345678");
  EXPECT_EQ(Logic().GetStatusInfo("DNIS"), "1588");
  EXPECT_EQ(Logic().GetCallID(), "C7");
  EXPECT_EQ(Logic().GetItemCount(1030), 2);
  const std::string withoutNumbers = ringLines({{"strCallID", "C7"}, {"strUserData", "A~B"}});
  // The log lines are identical with and without the numbers, and the number itself never appears
  // in them.
  EXPECT_EQ(withNumbers, withoutNumbers);
  EXPECT_FALSE(withNumbers.empty());
  EXPECT_EQ(withNumbers.find("0212345678"), std::string::npos);
  EXPECT_EQ(Logic().GetStatusInfo("ANI"), "") << "a ring without numbers empties the last ones";
  EXPECT_EQ(Logic().GetStatusInfo("DNIS"), "");

  // A 40-character ANI is cut to 32 characters. A '~' in DNIS is kept, because only user data is
  // split.
  ringLines({{"strCallID", "C8"}, {"strANI", std::string(40, '9')}, {"strDNIS", "02~15"}});
  EXPECT_EQ(Logic().GetStatusInfo("ANI"), std::string(32, '9')) << "cut to its field";
  EXPECT_EQ(Logic().GetStatusInfo("DNIS"), "02~15");
  // Item names must match exactly. Different case, a trailing blank, an inner blank or an unknown
  // name all give the error text.
  const std::string kError = Logic().GetStatusInfo("gn");
  EXPECT_EQ(kError, CCTILogic::StatusItemErrorText());
  for (const char* other : {"ani", "Ani", "DNIS ", "AN I", "CALLID"})
    EXPECT_EQ(Logic().GetStatusInfo(other), kError) << other;
}

// The data is split at '~'. Leading and inner empty fields are kept, while trailing ones are
// dropped. For example, "~A" gives 2 fields, the first empty; "A~~" gives 1; and "~" gives 0. A
// missing second field reads as "".
TEST_F(CtiEvents, UserDataSplitsAtTildeKeepingInnerEmptyFields) {
  struct Case {
    const char* lpData;
    int nCount;
    const char* lpSecond;
  } kCases[] = {{"~A", 2, "A"}, {"A~~B", 3, ""}, {"A~", 1, ""}, {"A~~", 1, ""}, {"~", 0, ""}, {"", 0, ""},
                {"x~y~", 2, "y"}};
  for (const Case& c : kCases) {
    FireAndWait("OnRing", {{"strCallID", "C1"}, {"strUserData", c.lpData}}, {}, "RingBegin(1030)");
    EXPECT_EQ(Logic().GetItemCount(1030), c.nCount) << c.lpData;
    EXPECT_EQ(Logic().GetField(1030, 2), c.lpSecond) << c.lpData;
  }
}

// 35 'C' followed by 5 'D' is cut to 32 'C'. The 3000-byte user data becomes a single field of
// 1025 characters, which ends at the 'v' placed at index 1024.
TEST_F(CtiEvents, OverlongRingTextsAreCutToTheirFields) {
  std::string strCallID = std::string(35, 'C') + "DDDDD";  // 40 characters
  std::string strUserData(3000, 'u');
  strUserData[1024] = 'v';
  FireAndWait("OnRing", {{"strCallID", strCallID}, {"strUserData", strUserData}}, {}, "RingBegin(1030)");
  EXPECT_EQ(Logic().GetCallID(), std::string(32, 'C'));
  EXPECT_EQ(Logic().GetFieldLength(1030, 1), 1025);
  EXPECT_EQ(Logic().GetField(1030, 1).back(), 'v');

  // 32 blanks followed by "X" is first cut to the 32 blanks and then trimmed to "".
  FireAndWait("OnRing", {{"strCallID", std::string(32, ' ') + "X"}}, {}, "RingBegin(1030)");
  EXPECT_EQ(Logic().GetCallID(), "") << "cut first, blanks removed after";
  EXPECT_EQ(Logic().GetItemCount(1030), 0) << "a second ring without user data empties the store";
  EXPECT_NE(LogText().find("CCTILogic::OnRing - missing strUserData"), std::string::npos);
}

// The number is read from the start of the text: " -7x" skips the blank, stops at 'x' and gives
// -7, and "abc" gives 0. The event and GetAgentState carry the low 16 bits, so 70000 becomes 4464.
// "AS" reports the number as it was read before that cut.
TEST_F(CtiEvents, ChangeStateKeepsTheCodeAndFiresAgentState) {
  struct Case {
    const char* lpCode;
    const char* lpEvent;
    int nState;
  } kCases[] = {{"1180", "AgentState(0,0,1180)", 1180},
                {" -7x", "AgentState(0,0,-7)", -7},
                {"70000", "AgentState(0,0,4464)", 4464},
                {"abc", "AgentState(0,0,0)", 0}};
  for (const Case& c : kCases) {
    FireAndWait("OnChangeState", {{"strStateCode", c.lpCode}}, {}, c.lpEvent);
    EXPECT_EQ(Logic().GetAgentState(), c.nState) << c.lpCode;
  }
  EXPECT_EQ(Logic().GetStatusInfo("AS"), "0");
  FireAndWait("OnChangeState", {{"strStateCode", "70000"}}, {}, "AgentState(0,0,4464)");
  EXPECT_EQ(Logic().GetStatusInfo("AS"), "70000") << "the full value is kept";
  EXPECT_NE(LogText().find("CKavlonClientCtrl::OnEventAgentState(0,0,1180)"), std::string::npos);
}

// A state code sent as an integer instead of text fires nothing. The OnHangup that follows is a
// marker: once RingStop has fired, the events are taken as handled in the order they were sent, so
// the dropped event had its turn. The state stays at 3.
TEST_F(CtiEvents, ChangeStateWithoutItsTextIsLoggedAndDropped) {
  FireAndWait("OnChangeState", {{"strStateCode", "3"}}, {}, "AgentState(0,0,3)");
  t_->owner.fired.clear();
  ASSERT_GT(server_.Fire("OnChangeState", {}, {{"strStateCode", 9}}), 0);
  ASSERT_GT(server_.Fire("OnHangup"), 0);
  ASSERT_TRUE(t_->owner.WaitFired("RingStop()"));
  EXPECT_EQ(t_->owner.fired, std::vector<std::string>{"RingStop()"});
  EXPECT_EQ(Logic().GetAgentState(), 3);
  EXPECT_TRUE(Logic().IsLoggedIn()) << "the session is kept";
  EXPECT_NE(LogText().find("CCTILogic::OnChangeState - no strStateCode text, event dropped"), std::string::npos);
}

// An OnLoginFail without iErrorCode fires with 0.
TEST_F(CtiEvents, LoginFailClearsTheLoginAndCarriesTheCode) {
  FireAndWait("OnLoginFail", {}, {{"iErrorCode", -3}}, "onLoginFail(-3)");
  EXPECT_FALSE(Logic().IsLoggedIn());
  EXPECT_FALSE(Logic().IsReLogin());
  FireAndWait("OnLoginFail", {}, {}, "onLoginFail(0)");
  EXPECT_NE(LogText().find("CKavlonClientCtrl::OnEventLoginFail(-3)"), std::string::npos);
}

// OnLoginOk after a login sends ChangeState again with the last code, "11". Once OnLoginFail has
// cleared the re-login flag, OnLoginOk sends nothing but still leaves the logic logged in.
TEST_F(CtiEvents, LoginOkAfterALoginSendsTheLastStateAgain) {
  FireAndWait("OnChangeState", {{"strStateCode", "11"}}, {}, "AgentState(0,0,11)");
  size_t nCalls = server_.Calls().size();
  FireAndWait("OnLoginOk", {}, {}, "onLoginOk()");
  ASSERT_EQ(server_.Calls().size(), nCalls + 1);
  EXPECT_EQ(server_.Calls().back().strMethod, "ChangeState");
  EXPECT_EQ(server_.Calls().back().params["strStateCode"], "11");

  FireAndWait("OnLoginFail", {}, {{"iErrorCode", -4}}, "onLoginFail(-4)");
  nCalls = server_.Calls().size();
  FireAndWait("OnLoginOk", {}, {}, "onLoginOk()");
  EXPECT_EQ(server_.Calls().size(), nCalls) << "no re-login was remembered: nothing is sent";
  EXPECT_TRUE(Logic().IsLoggedIn());
}

// No server is involved. A tick before any WM_SIZE does nothing. The first WM_SIZE sets timer 1 to
// 1000 ms and still returns false. The first tick after that fires onInitializeEvent once and
// resets the timer to 100 ms. The owner is declared before the logic and so outlives it, which is
// why pLogic is cleared before the logic goes.
TEST(CtiTimer, FirstSizeStartsTimerOneAndTheFirstTickInitialisesOnce) {
  ctitest::RecordingOwner owner;
  CCTILogic logic(&owner);
  owner.pLogic = &logic;
  logic.WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_TRUE(owner.fired.empty()) << "no WM_SIZE yet: no initialisation";
  EXPECT_FALSE(logic.WindowProc(platform::WM_SIZE, 0, 0)) << "default processing goes on";
  EXPECT_EQ(owner.timers, (std::map<std::uint32_t, std::uint32_t>{{CTI_TIMER_ID, 1000}}));
  logic.WindowProc(platform::WM_SIZE, 0, 0);
  EXPECT_EQ(owner.timers[CTI_TIMER_ID], 1000u) << "only the first WM_SIZE starts it";
  logic.WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(owner.fired, std::vector<std::string>{"onInitializeEvent()"});
  EXPECT_EQ(owner.timers[CTI_TIMER_ID], 100u);
  for (int i = 0; i < 20; ++i) logic.WindowProc(platform::WM_TIMER, CTI_TIMER_ID, 0);
  EXPECT_EQ(owner.fired.size(), 1u);
  EXPECT_FALSE(logic.WindowProc(0x0410, 0, 0)) << "not one of the control's messages";
  owner.pLogic = nullptr;
}

// The agent state is taken from the high 16 bits of lParam as a signed number: 0x00030000 gives 3
// and 0xFFFF0000 gives -1. wParam carries the login error as its two's complement, so (uint32)-5
// comes back as -5.
TEST(CtiTimer, PostedMessagesBecomeTheirEvents) {
  ctitest::RecordingOwner owner;
  CCTILogic logic(&owner);
  const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, const char*> kCases[] = {
      {WM_CTI_LOGIN_OK, 0, 0, "onLoginOk()"},
      {WM_CTI_LOGIN_FAIL, static_cast<std::uint32_t>(-5), 0, "onLoginFail(-5)"},
      {WM_CTI_RING_BEGIN, 1030, 0, "RingBegin(1030)"},
      {WM_CTI_RING_STOP, 0, 0, "RingStop()"},
      {WM_CTI_IVR_DATA, 1180, 0, "IVRData(1180)"},
      {WM_CTI_ALARM, 0, 0, "QueueAlarm(0,0)"},
      {WM_CTI_AGENT_STATE, 0, 0x00030000, "AgentState(0,0,3)"},
      {WM_CTI_AGENT_STATE, 0, 0xFFFF0000, "AgentState(0,0,-1)"},
      {WM_CTI_STATUS_UPDATE, 0, 0, "StatusUpdate()"},
      {WM_CTI_REFRESH_COMPONENT, 0, 0, "RefreshComponent()"},
      {WM_CTI_LOCAL_OFFHOOK, 0, 0, "LocalOffhook()"},
      {WM_CTI_LOCAL_ONHOOK, 0, 0, "LocalOnhook()"},
  };
  for (const auto& [uMsg, w, l, lpEvent] : kCases) {
    owner.fired.clear();
    EXPECT_TRUE(logic.WindowProc(uMsg, w, l));
    EXPECT_EQ(owner.fired, std::vector<std::string>{lpEvent});
  }
  owner.fired.clear();
  // The monitoring message is handled, returning true, but with an empty monitor list it fires
  // nothing.
  EXPECT_TRUE(logic.WindowProc(WM_CTI_AGENT_MONITORING, 0, 0));
  EXPECT_TRUE(owner.fired.empty()) << "no monitoring list yet: no event";
}

}  // namespace
