// The call and agent-state commands: what reaches the server, what comes back, the log lines,
// the operations that are not carried out, and the ring sounds.
#include "cti_test_support.h"

namespace {

using ctitest::Cp949;
using ctitest::ItxctiServer;
using ctitest::LogicUnderTest;

// Each test gets its own fake server and its own logic object. The logic connects to the port the
// server was given when it started, so the server must be started before the logic is made.
class CtiCommands : public ctitest::LogAndRegistry {
 protected:
  // Every command method answers 1 unless `answers` names it. For example, {{"Answer", -11}} makes
  // Answer reply -11 and leaves all the others at 1. The final assertion checks that
  // HostLogin(true) returned 1 against the AdminLogin answer.
  void StartLoggedIn(std::vector<std::pair<const char*, int>> answers = {}) {
    server_.Answer("AdminLogin", 1);
    for (const char* lpMethod : {"Answer", "Hangup", "PlayDTMF", "Hold", "Mute", "TransferEx", "ConferenceEx",
                                 "MakeCallEx", "SetCallerID", "ChangeState"}) {
      int nAnswer = 1;
      // The inner loop never breaks, so a later pair for the same method wins over an earlier one.
      for (auto& a : answers)
        if (std::string(a.first) == lpMethod) nAnswer = a.second;
      server_.Answer(lpMethod, nAnswer);
    }
    server_.Start();
    t_ = std::make_unique<LogicUnderTest>(server_.Port());
    ASSERT_EQ(t_->logic.HostLogin(true), 1);
  }
  // Returns an empty SeenCall when nothing has been recorded yet. A check on its fields then fails
  // by value instead of reading past an empty vector.
  ctitest::SeenCall LastCall() {
    auto calls = server_.Calls();
    return calls.empty() ? ctitest::SeenCall{} : calls.back();
  }
  CCTILogic& Logic() { return t_->logic; }

  ItxctiServer server_;
  std::unique_ptr<LogicUnderTest> t_;
};

// Punctuation, blanks and the listed symbols are removed, while digits, '*', '#' and letters are
// kept. For example, "(02)123.45,6#" is sent as "02123456#". "--" still sends PlayDTMF, with an
// empty strDigits, and returns 1.
TEST_F(CtiCommands, DigitSendsTheNumberWithoutItsPunctuation) {
  StartLoggedIn();
  const std::pair<const char*, const char*> kCases[] = {
      {"010-1234-5678", "01012345678"}, {"*#1", "*#1"}, {"1 2 3", "123"}, {"--", ""},
      {"-/.,!@$%^&()+_=? ", ""},        {"(02)123.45,6#", "02123456#"}, {"a*b", "a*b"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Logic().Digit(c.first), 1) << c.first;
    EXPECT_EQ(LastCall().strMethod, "PlayDTMF");
    EXPECT_EQ(LastCall().params["strDigits"], c.second) << c.first;
  }
  EXPECT_NE(LogText().find("CCTILogic::Digit(010-1234-5678)"), std::string::npos) << "logged as given";
  EXPECT_NE(LogText().find("CCTILogic::Digit::CTI_DIGIT_RESULT_SUCCESS"), std::string::npos);
}

// Several commands share a server method: Hookflush and Hold both send "Hold". In CallTransfer the
// second argument becomes iMode, and the third chooses the method: 2 sends ConferenceEx, while 0,
// 1 and 3 send TransferEx. Integer parameters are recorded as "int:N" and texts as they are.
TEST_F(CtiCommands, EachCommandCallsItsMethodWithItsInputs) {
  StartLoggedIn();
  struct Case {
    std::function<std::int16_t(CCTILogic&)> run;
    const char* lpMethod;
    std::map<std::string, std::string> params;
    const char* lpSuccessLine;
  } kCases[] = {
      {[](CCTILogic& l) { return l.Offhook(); }, "Answer", {}, "CCTILogic::Offhook::CTI_OFFHOOK_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.Onhook(); }, "Hangup", {}, "CCTILogic::Onhook::CTI_ONHOOK_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.Hookflush(); }, "Hold", {}, "CCTILogic::Hookflush::CTI_HOOKFLUSH_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.Hold(); }, "Hold", {}, "CCTILogic::Hold::CTI_HOLD_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.Mute(); }, "Mute", {}, "CCTILogic::Mute::CTI_MUTE_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.CallTransfer("3002", 1, 0); }, "TransferEx",
       {{"strTarget", "3002"}, {"iMode", "int:1"}}, "CCTILogic::CallTransfer::CTI_TRANSFER_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.CallTransfer("3003", 4, 1); }, "TransferEx",
       {{"strTarget", "3003"}, {"iMode", "int:4"}}, "CCTILogic::CallTransfer(3003, 4, 1)"},
      {[](CCTILogic& l) { return l.CallTransfer("3004", 2, 2); }, "ConferenceEx",
       {{"strTarget", "3004"}, {"iMode", "int:2"}}, "CCTILogic::CallTransfer(3004, 2, 2)"},
      {[](CCTILogic& l) { return l.CallTransfer("3005", -1, 3); }, "TransferEx",
       {{"strTarget", "3005"}, {"iMode", "int:-1"}}, "CCTILogic::CallTransfer(3005, -1, 3)"},
      {[](CCTILogic& l) { return l.MakeCall("0212345678", 3, 1, -2); }, "MakeCallEx",
       {{"strTarget", "0212345678"}, {"iMode", "int:3"}, {"iDoRecord", "int:1"}, {"iOutboundType", "int:-2"}},
       "CCTILogic::MakeCall(0212345678, 3, 1, -2)"},
      {[](CCTILogic& l) { return l.SetCallerID("15881234"); }, "SetCallerID", {{"strCallerID", "15881234"}},
       "CCTILogic::SetCallerID::CTI_SETCALLERID_RESULT_SUCCESS"},
      {[](CCTILogic& l) { return l.SetAgentState(-1); }, "ChangeState", {{"strStateCode", "-1"}},
       "CCTILogic::SetAgentState(-1)"},
      {[](CCTILogic& l) { return l.SetAgentState(1180); }, "ChangeState", {{"strStateCode", "1180"}},
       "CCTILogic::SetAgentState::CTI_TRANSFER_RESULT_SUCCESS"},
  };
  for (const Case& c : kCases) {
    // Counting the calls before and after proves that each command sends exactly one request.
    size_t nBefore = server_.Calls().size();
    EXPECT_EQ(c.run(Logic()), 1) << c.lpMethod;
    ASSERT_EQ(server_.Calls().size(), nBefore + 1) << c.lpMethod;
    EXPECT_EQ(LastCall().strMethod, c.lpMethod);
    // The whole parameter map is compared, so an extra or renamed parameter fails the case.
    EXPECT_EQ(LastCall().params, c.params) << c.lpMethod;
    EXPECT_NE(LogText().find(c.lpSuccessLine), std::string::npos) << c.lpSuccessLine;
  }
}

// Only the low 16 bits of the reply survive. 70000 is 0x11170, and 0x1170 is 4464. A reply of 0 is
// returned as 0 and logged as KLC_RESULT_FAIL, while the negative Hold reply is logged as
// CTI_HOLD_RESULT_FAIL.
TEST_F(CtiCommands, TheServersAnswerComesBackAsItsLow16Bits) {
  StartLoggedIn({{"Hold", -14}, {"Mute", 70000}, {"Answer", 0}});
  EXPECT_EQ(Logic().Hold(), -14);
  EXPECT_EQ(Logic().Mute(), static_cast<std::int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(Logic().Offhook(), 0);
  std::string strLog = LogText();
  EXPECT_NE(strLog.find("CCTILogic::Hold::CTI_HOLD_RESULT_FAIL"), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::Offhook::KLC_RESULT_FAIL"), std::string::npos);
}

// A logic that never logged in sends nothing and returns 0 from each of these commands.
TEST_F(CtiCommands, WithoutASessionCommandsFailWithZero) {
  ctitest::RecordingOwner owner;
  CCTILogic logic(&owner);
  EXPECT_EQ(logic.Offhook(), 0);
  EXPECT_EQ(logic.Digit("123"), 0);
  EXPECT_EQ(logic.SetAgentState(3), 0);
  EXPECT_EQ(logic.MakeCall("1", 0, 0, 0), 0);
  std::string strLog = LogText();
  EXPECT_NE(strLog.find("CCTILogic::Offhook::KLC_RESULT_FAIL"), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::SetAgentState::CTI_TRANSFER_RESULT_FAIL"), std::string::npos);
}

// The log lines of a command, byte for byte: the entry line reaches the file while the command
// waits for the server (it is written just after the request goes out), and both lines are
// there, in their order, when the command returns, also when no request is sent at all.
TEST_F(CtiCommands, ACommandsLinesAreInTheFileByTheTimeItMatters) {
  // The Answer handler is installed in place of StartLoggedIn's answers. It waits up to 2000 times
  // 1 ms for the entry line, then copies the log before replying. The copy therefore shows exactly
  // what was written while the command was still waiting for the server.
  server_.Answer("AdminLogin", 1);
  std::string strSeenByServer;
  server_.server.OnMethod("Answer", [this, &strSeenByServer](const rpcserver::Request&, Params*, Data* psReturn,
                                                             Params*) {
    for (int i = 0; i < 2000 && LogText().find("CCTILogic::Offhook\r\n") == std::string::npos; ++i) usleep(1000);
    strSeenByServer = LogText();
    libRPC_SetDataInt(psReturn, 1);
    return 1;
  });
  server_.Start();
  t_ = std::make_unique<LogicUnderTest>(server_.Port());
  ASSERT_EQ(t_->logic.HostLogin(true), 1);
  // The size after login marks where this command's lines begin.
  const size_t nBefore = LogText().size();
  EXPECT_EQ(Logic().Offhook(), 1);
  const std::string strLines = LogText().substr(nBefore);
  // Each line is its 19-character stamp "yyyy/mm/dd hh:mm:ss" and then these bytes.
  const std::string strEntry = " TRACE CCTILogic::Offhook\r\n";
  const std::string strResult = " TRACE CCTILogic::Offhook::CTI_OFFHOOK_RESULT_SUCCESS\r\n";
  // strEntry is 27 bytes, so the copy must be exactly nBefore + 19 + 27 bytes long. Nothing after
  // the entry line may have been written yet.
  ASSERT_EQ(strSeenByServer.size(), nBefore + 19 + strEntry.size()) << strSeenByServer.substr(nBefore);
  EXPECT_EQ(strSeenByServer.substr(nBefore + 19), strEntry);
  ASSERT_EQ(strLines.size(), 19 + strEntry.size() + 19 + strResult.size()) << strLines;
  // The entry line in the final log is byte for byte the one the server saw, stamp included.
  EXPECT_EQ(strLines.substr(0, 19 + strEntry.size()), strSeenByServer.substr(nBefore));
  EXPECT_EQ(strLines.substr(19 + strEntry.size() + 19), strResult);

  // After Logout no request is sent. The entry line still comes first and the failure line after
  // it.
  Logic().Logout();
  const size_t nAfterLogout = LogText().size();
  EXPECT_EQ(Logic().Hold(), 0);
  const std::string strOffline = LogText().substr(nAfterLogout);
  EXPECT_NE(strOffline.find(" TRACE CCTILogic::Hold\r\n"), std::string::npos) << strOffline;
  EXPECT_LT(strOffline.find(" TRACE CCTILogic::Hold\r\n"), strOffline.find("CCTILogic::Hold::CTI_HOLD_RESULT_FAIL"))
      << strOffline;
}

// These operations send no request and answer -99, except GetScreenPhoneState, which answers true.
// StartRecord logs a fixed message passed through Cp949.
TEST_F(CtiCommands, DeclaredButNotCarriedOutReturnMinus99) {
  StartLoggedIn();
  size_t nCalls = server_.Calls().size();
  EXPECT_EQ(Logic().StartRecord(), -99);
  EXPECT_EQ(Logic().SetScreenPhoneState(0), -99);
  EXPECT_TRUE(Logic().GetScreenPhoneState());
  EXPECT_EQ(Logic().CallLog("c1", "t1", "k1", "d1", "memo"), -99);
  EXPECT_EQ(Logic().ChangeAgentPassword("x"), -99);
  EXPECT_EQ(server_.Calls().size(), nCalls) << "nothing is sent";
  std::string strLog = LogText();
  EXPECT_NE(strLog.find("CCTILogic::StartRecord:: " + Cp949("지원되지 않는 함수 입니다.")), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::SetScreenPhoneState(0)"), std::string::npos);
  EXPECT_NE(strLog.find("CCTILogic::CallLog(c1, t1, k1, d1, memo)"), std::string::npos);
}

// A sound layer that says what it was asked and refuses on demand.
class FakeSound : public CTISoundPlayer {
 public:
  // Records the resource ID and whether it loops, then answers with bAccept.
  bool PlaySoundResource(int nId, bool bLoop) override {
    requests.push_back(std::to_string(nId) + (bLoop ? " loop" : " once"));
    return bAccept;
  }
  // Records a stop and answers with bAccept.
  bool StopSound() override {
    requests.push_back("stop");
    return bAccept;
  }
  bool bAccept = true;
  std::vector<std::string> requests;
};

// Mode 1 plays 202 looping, mode 2 plays 201 looping, mode 3 plays 203 once and mode 0 stops. A
// refusal returns -99, but the looping flag still follows the mode. Each case builds a new logic
// so that exactly one request is recorded.
TEST_F(CtiCommands, PlaySoundModesReachTheSoundLayer) {
  struct Case {
    int nMode;
    bool bAccept;
    int nResult;
    const char* lpRequest;
    bool bLoopAfter;
  } kCases[] = {
      {1, true, 1, "202 loop", true}, {2, true, 1, "201 loop", true},   {3, true, 1, "203 once", false},
      {0, true, 1, "stop", false},    {1, false, -99, "202 loop", true}, {3, false, -99, "203 once", false},
  };
  for (const Case& c : kCases) {
    ctitest::RecordingOwner owner;
    CCTILogic logic(&owner);
    FakeSound sound;
    sound.bAccept = c.bAccept;
    logic.SetSoundPlayer(&sound);
    EXPECT_EQ(logic.PlaySound(static_cast<std::int16_t>(c.nMode)), c.nResult) << c.nMode;
    ASSERT_EQ(sound.requests.size(), 1u);
    EXPECT_EQ(sound.requests[0], c.lpRequest);
    EXPECT_EQ(logic.IsSoundLooping(), c.bLoopAfter) << c.nMode;
  }
  // Modes outside 0 to 3 return -97, send nothing to the sound layer and leave the looping ring as
  // it was.
  ctitest::RecordingOwner owner;
  CCTILogic logic(&owner);
  FakeSound sound;
  logic.SetSoundPlayer(&sound);
  logic.PlaySound(1);
  EXPECT_EQ(logic.PlaySound(4), -97);
  EXPECT_EQ(logic.PlaySound(-1), -97);
  EXPECT_TRUE(logic.IsSoundLooping()) << "an unknown mode leaves the playing sound alone";
  EXPECT_EQ(sound.requests.size(), 1u);
  EXPECT_NE(LogText().find("CCTILogic::PlaySound(4)"), std::string::npos);
}

// Answering with -11 keeps the loop, while a successful Onhook stops it. After a sound played
// once, Onhook sends no stop, so the request count stays the same.
TEST_F(CtiCommands, AnsweringOrHangingUpStopsALoopingRingOnlyOnSuccess) {
  StartLoggedIn({{"Answer", -11}});
  FakeSound sound;
  Logic().SetSoundPlayer(&sound);
  Logic().PlaySound(1);
  EXPECT_EQ(Logic().Offhook(), -11);
  EXPECT_TRUE(Logic().IsSoundLooping()) << "a failed answer leaves it ringing";
  EXPECT_EQ(Logic().Onhook(), 1);
  EXPECT_FALSE(Logic().IsSoundLooping());
  EXPECT_EQ(sound.requests.back(), "stop");
  Logic().PlaySound(3);
  size_t nRequests = sound.requests.size();
  EXPECT_EQ(Logic().Onhook(), 1);
  EXPECT_EQ(sound.requests.size(), nRequests) << "a sound played once is not stopped";
}

}  // namespace
