// Properties and fixed-answer members through the dispatch interface: defaults of a new
// control, texts converted at the boundary (Korean included), registry-backed properties, and
// texts that have no CP949 form, set or passed to a method, logged out and logged in.
#include "codepage.h"
#include "cti_test_support.h"
#include "ctrl_host_support.h"
#include "reg_keys.h"

namespace {

using ctrltest::Args;
using ctrltest::DispId;
using ctrltest::Ref;
using ctrltest::Variant;

class CtrlProperties : public ctrltest::ControlHostTest {};

// Each row pairs a property with the exact Variant a freshly created control answers for it. The
// name is streamed into every failure message so that a mismatch points at its row.
TEST_F(CtrlProperties, ANewControlStartsFromTheDefaults) {
  Ref<component::Object> o = Create();
  const std::pair<const char*, Variant> defaults[] = {
      {"ServerSystemID", Variant::I2(1)},       {"MasterServerSystemID", Variant::I2(1)},
      {"SubServerSystemID", Variant::I2(1)},    {"ServerIP", Variant::Text(u"127.0.0.1")},
      {"MasterServerIP", Variant::Text(u"127.0.0.1")}, {"SubServerIP", Variant::Text(u"127.0.0.1")},
      {"ServerPort", Variant::I4(49700)},       {"MasterServerPort", Variant::I4(49700)},
      {"SubServerPort", Variant::I4(49700)},    {"MSIID", Variant::I2(-1)},
      {"AgentID", Variant::Text(u"")},          {"AgentPassword", Variant::Text(u"")},
      {"LogPath", Variant::Text(u"")},
  };
  for (const auto& [name, value] : defaults) {
    Variant v;
    // ASSERT rather than EXPECT, because comparing `v` after a failed read would only add a
    // second, misleading failure.
    ASSERT_EQ(Get(o.get(), name, &v), component::S_OK) << name;
    EXPECT_EQ(v, value) << name;
  }
}

// The same Korean-plus-ASCII text is put and read back through four text properties, one of them
// registry-backed, so each must survive the UTF-16 to CP949 to UTF-16 trip unchanged.
TEST_F(CtrlProperties, TextPropertiesRoundTripKoreanThroughCp949) {
  Ref<component::Object> o = Create();
  const std::u16string korean = u"\uAE40\uBBFC\uC218-a1001";  // 김민수-a1001
  for (const char* name : {"AgentID", "ServerIP", "LogPath", "AgentIDRegistry"}) {
    ASSERT_EQ(component::PutProperty(o.get(), name, Variant::Text(korean)), component::S_OK) << name;
    Variant v;
    ASSERT_EQ(Get(o.get(), name, &v), component::S_OK) << name;
    EXPECT_EQ(v, Variant::Text(korean)) << name;
  }
  // Inside, the text is CP949: the registry value the control wrote holds those bytes.
  std::string expected;
  // The expected bytes come from the platform converter working from the UTF-8 spelling, not from
  // the control. A read-back alone cannot show the inner encoding, because a control keeping
  // UTF-16 would round-trip just as well.
  ASSERT_TRUE(platform::Utf8ToCp949("김민수-a1001", &expected));
  std::string stored;
  // The AGENT_ID value under the local-machine key is what the puts above left behind. Comparing
  // raw bytes proves the control stored CP949 there.
  ASSERT_TRUE(component::RegReadString(HKEY_LOCAL_MACHINE, "SoftWare\\KavlonClient", "AGENT_ID", &stored));
  EXPECT_EQ(stored, expected);
}

TEST_F(CtrlProperties, NumbersAreConvertedToThePropertyTypeOrRefused) {
  Ref<component::Object> o = Create();
  Variant v;
  // An I2 put into the long property ServerPort is widened, so the read-back below is an I4 with
  // the same 5060.
  ASSERT_EQ(component::PutProperty(o.get(), "ServerPort", Variant::I2(5060)), component::S_OK);
  ASSERT_EQ(Get(o.get(), "ServerPort", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I4(5060));
  // 70000 lies outside the short range of -32768 to 32767, so the put into the short MSIID fails
  // with an overflow instead of wrapping.
  EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::I4(70000)), component::DISP_E_OVERFLOW);
  // A numeric-looking text is not coerced to a number: a text into a short property is a type
  // mismatch.
  EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::Text(u"3001")), component::DISP_E_TYPEMISMATCH);
  ASSERT_EQ(Get(o.get(), "MSIID", &v), component::S_OK);
  // Both refusals left MSIID at its default of -1.
  EXPECT_EQ(v, Variant::I2(-1)) << "a refused value changes nothing";
}

// MSIID lives in the control while MSIIDRegistry lives in the registry. Setting either one must
// not show through the other.
TEST_F(CtrlProperties, MsiidAndItsRegistryValueAreIndependent) {
  Ref<component::Object> o = Create();
  Variant v;
  ASSERT_EQ(component::PutProperty(o.get(), "MSIIDRegistry", Variant::I2(3005)), component::S_OK);
  ASSERT_EQ(Get(o.get(), "MSIID", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(-1));
  ASSERT_EQ(component::PutProperty(o.get(), "MSIID", Variant::I2(3001)), component::S_OK);
  ASSERT_EQ(Get(o.get(), "MSIIDRegistry", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(3005));
  // A second control, created after the put, still reads 3005. The value outlives the control that
  // wrote it.
  Ref<component::Object> second = Create();
  ASSERT_EQ(Get(second.get(), "MSIIDRegistry", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(3005)) << "kept in the registry, not in the control";
}

// Builds an expected UTF-16 text by the same CP949 route the control's own texts take: UTF-8 to
// CP949 to UTF-16. A failed conversion is recorded by EXPECT, but whatever `utf16` holds is still
// returned.
std::u16string FromUtf8(const char* utf8) {
  std::string cp949;
  std::u16string utf16;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &cp949));
  EXPECT_TRUE(platform::Cp949ToUtf16(cp949, &utf16));
  return utf16;
}

// An 'a' followed by one surrogate pair. ToCp949 would turn it into "a?", and that substitute is
// what must never be stored or sent.
const std::u16string kNoCp949 = u"a\U0001F600";  // an emoji has no CP949 form

// A text without a CP949 form never reaches a setting, the registry or the server, and no
// member raises an automation error for it: a setter keeps the value it had, a method gives
// its own failure answer, and each writes an ERROR line naming the member.
TEST_F(CtrlProperties, TextWithoutACp949FormLeavesValuesAndGivesTheMembersFailureAnswer) {
  Ref<component::Object> o = Create();
  const char* const properties[] = {"ServerIP", "MasterServerIP", "SubServerIP", "AgentID",
                                    "AgentIDRegistry", "AgentPassword", "LogPath"};
  for (const char* name : properties) {
    // A convertible value is set first, so that the refused set afterwards has a known value to
    // keep.
    ASSERT_EQ(component::PutProperty(o.get(), name, Variant::Text(u"10.0.0.7")), component::S_OK) << name;
    // The refused set still answers S_OK. The host sees no automation error; only the log and the
    // unchanged value show the refusal.
    EXPECT_EQ(component::PutProperty(o.get(), name, Variant::Text(kNoCp949)), component::S_OK) << name;
    Variant v;
    ASSERT_EQ(Get(o.get(), name, &v), component::S_OK) << name;
    EXPECT_EQ(v, Variant::Text(u"10.0.0.7")) << name << " keeps its value";
    // Each property writes its own ERROR line naming the setter.
    EXPECT_NE(LogText().find(std::string("ERROR CKavlonClientCtrl::") + name +
                             " - the value has no CP949 form, refused"),
              std::string::npos)
        << name;
  }
  // After all the refused sets, AGENT_ID still holds the last accepted text rather than any
  // substitute for the emoji text.
  std::string stored;
  ASSERT_TRUE(component::RegReadString(HKEY_LOCAL_MACHINE, "SoftWare\\KavlonClient", "AGENT_ID", &stored));
  EXPECT_EQ(stored, "10.0.0.7");

  // Each case puts the unconvertible text into one text parameter. `answer` is that method's own
  // failure result: 0 for most, -99 for StartAgentMonitoring, and a fixed text for GetStatusInfo.
  // That text is built with FromUtf8 so it matches the control's CP949 source after conversion.
  const Variant bad = Variant::Text(kNoCp949);
  const Variant good = Variant::Text(u"x");
  struct Case {
    const char* name;
    Args args;
    Variant answer;
    const char* argument;  // named in the ERROR line
  } const cases[] = {
      {"Digit", {bad}, Variant::I2(0), "bstrDigit"},
      {"CallTransfer", {bad, Variant::I2(0), Variant::I2(2)}, Variant::I2(0), "bstrData"},
      {"MakeCall", {bad, Variant::I2(0), Variant::I4(1), Variant::I2(0)}, Variant::I2(0), "bstrDigit"},
      {"SetCallerID", {bad}, Variant::I2(0), "bstrCallerID"},
      {"AgentListRequest", {bad}, Variant::I2(0), "bstrGroupID"},
      {"StartAgentMonitoring", {bad, good}, Variant::I2(-99), "bstrGroupID"},
      {"StartAgentMonitoring", {good, bad}, Variant::I2(-99), "bstrACDGroupDN"},
      {"GetStatusInfo", {bad}, Variant::Text(FromUtf8("(항목값입력에러)")), "bstrItem"},
  };
  for (const Case& c : cases) {
    // StartAgentMonitoring appears twice, so the trace carries the argument name as well as the
    // method to tell the two failures apart.
    SCOPED_TRACE(std::string(c.name) + " " + c.argument);
    Variant v;
    // The dispatch call itself succeeds; the refusal shows only in the result and the log line.
    ASSERT_EQ(component::CallMethod(o.get(), c.name, c.args, &v), component::S_OK);
    EXPECT_EQ(v, c.answer);
    EXPECT_NE(LogText().find(std::string("ERROR CKavlonClientCtrl::") + c.name + " - " + c.argument +
                             " has no CP949 form, refused"),
              std::string::npos);
  }
  // Members with a fixed answer give it whatever the text.
  EXPECT_EQ(Call(o.get(), "DisplayStatusBar", {bad}), Variant::I2(-99));
  EXPECT_EQ(Call(o.get(), "ChangeAgentPassword", {bad}), Variant::I2(-99));
}

// Logged in, a refused text sends nothing: the server sees the commands whose texts convert
// and none of the others, and a refused list request leaves no list behind.
TEST_F(CtrlProperties, RefusedTextsSendNothingToTheServer) {
  // The server is given fixed answers for every command a refused method could send. If a command
  // is absent from the record below, the control never sent it; the server could have answered.
  ctitest::ItxctiServer server;
  server.Answer("AdminLogin", 1);
  for (const char* method : {"PlayDTMF", "TransferEx", "MakeCallEx", "SetCallerID"}) server.Answer(method, 1);
  // A custom GetAgentList handler records the request and returns success with iNumOfList 1. It
  // sends one zero-filled record of 336 bytes whose first five bytes are "a1001".
  server.server.OnMethod("GetAgentList", [&server](const rpcserver::Request&, Params* psIn, Data* psReturn,
                                                   Params* psOut) {
    server.Record("GetAgentList", psIn);
    libRPC_SetDataInt(psReturn, 1);
    libRPC_SetParam(psOut, "iNumOfList", 1);
    std::string record(336, '\0');
    record.replace(0, 5, "a1001");
    Data d;
    libRPC_InitData(&d);
    libRPC_SetDataVariant(&d, record.data(), static_cast<int>(record.size()));
    libRPC_AddParam(psOut, "varAgentList", &d);
    return 1;
  });
  // The server starts before the control is pointed at it, because Port() is only known once it is
  // listening.
  server.Start();
  Ref<component::Object> o = Create();
  ASSERT_EQ(component::PutProperty(o.get(), "ServerPort", Variant::I4(server.Port())), component::S_OK);
  ASSERT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(u"boss")), component::S_OK);
  ASSERT_EQ(Call(o.get(), "AdminLogin"), Variant::I4(1));
  // One successful list request fills the list with one entry. The count of 0 later therefore
  // proves that the refused request cleared it.
  ASSERT_EQ(Call(o.get(), "AgentListRequest", {Variant::Text(u"G1")}), Variant::I2(1));
  ASSERT_EQ(Call(o.get(), "AgentListGetCount"), Variant::I2(1));

  const Variant bad = Variant::Text(kNoCp949);
  // Each of these five gets its method's failure answer, with no round trip to the server.
  EXPECT_EQ(Call(o.get(), "Digit", {bad}), Variant::I2(0));
  EXPECT_EQ(Call(o.get(), "CallTransfer", {bad, Variant::I2(0), Variant::I2(0)}), Variant::I2(0));
  EXPECT_EQ(Call(o.get(), "MakeCall", {bad, Variant::I2(0), Variant::I4(0), Variant::I2(0)}), Variant::I2(0));
  EXPECT_EQ(Call(o.get(), "SetCallerID", {bad}), Variant::I2(0));
  EXPECT_EQ(Call(o.get(), "AgentListRequest", {bad}), Variant::I2(0));
  // The refused AgentListRequest empties the list just as a server-side failure would. Position 1,
  // valid before, now reads as an empty text.
  EXPECT_EQ(Call(o.get(), "AgentListGetCount"), Variant::I2(0)) << "as every failed request leaves it";
  EXPECT_EQ(Call(o.get(), "AgentListGetAgentID", {Variant::I2(1)}), Variant::Text(u""));
  // A convertible Digit right after the refusals still reaches the server as PlayDTMF, so the
  // session survived them.
  EXPECT_EQ(Call(o.get(), "Digit", {Variant::Text(u"12")}), Variant::I2(1));

  // The server's record in order: login, the one good list request and the one good Digit. None of
  // the refused calls appears.
  std::vector<std::string> methods;
  for (const auto& c : server.Calls()) methods.push_back(c.strMethod);
  EXPECT_EQ(methods, (std::vector<std::string>{"AdminLogin", "GetAgentList", "PlayDTMF"}));
}

// Every property set marks the control modified, one whose text is kept out included;
// reading, calling a method and a value of the wrong type leave it as it was.
TEST_F(CtrlProperties, EverySetMarksTheControlModifiedAndNothingElseDoes) {
  // All 15 properties of the dispatch interface.
  const char* const properties[] = {
      "ServerSystemID", "MasterServerSystemID", "SubServerSystemID", "ServerIP", "MasterServerIP",
      "SubServerIP",    "ServerPort",           "MasterServerPort",  "SubServerPort", "MSIID",
      "MSIIDRegistry",  "AgentID",              "AgentIDRegistry",   "AgentPassword", "LogPath",
  };
  // A fresh control for each property, so every check starts from a clean modified state.
  for (const char* name : properties) {
    Ref<component::Object> o = Create();
    Variant v;
    ASSERT_EQ(Get(o.get(), name, &v), component::S_OK) << name;
    // Reading a property does not mark the control modified.
    EXPECT_EQ(o->IsDirty(), component::S_FALSE) << name;
    // Setting a property back to the value just read still marks it modified. The flag records a
    // set, not a change.
    ASSERT_EQ(component::PutProperty(o.get(), name, v), component::S_OK) << name << ": its own value, set back";
    EXPECT_EQ(o->IsDirty(), component::S_OK) << name;
  }

  Ref<component::Object> o = Create();
  // Calling a method leaves the flag clear.
  EXPECT_EQ(Call(o.get(), "GetAgentName"), Variant::Text(u""));
  // A put refused for its type is not counted as a set.
  EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::Text(u"3001")), component::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(o->IsDirty(), component::S_FALSE);
  // A text the setter keeps out is still a set the host made.
  EXPECT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(u"a\U0001F600")), component::S_OK);
  EXPECT_EQ(o->IsDirty(), component::S_OK);
}

// On a control that has never logged in, each member below returns its fixed answer. Most give
// -99, getters give an empty text or 0, GetScreenPhoneState gives true and Logout gives 1.
TEST_F(CtrlProperties, FixedAnswerMembersAnswerBeforeAnyLogin) {
  Ref<component::Object> o = Create();
  // Placeholder arguments of the declared parameter types; their values play no part in the
  // answers.
  const Variant kText = Variant::Text(u"x");
  const Variant kPos = Variant::I2(3);
  struct Case {
    const char* name;
    Args args;
    Variant expected;
  } const cases[] = {
      {"TransferListRequest", {}, Variant::I2(-99)},
      {"TransferListGetCount", {}, Variant::I2(0)},
      {"TransferListGetAgentID", {kPos}, Variant::Text(u"")},
      {"TransferListGetAgentState", {kPos}, Variant::I2(0)},
      {"TransferListGetAgentExtentionNo", {kPos}, Variant::Text(u"")},
      {"TransferListGetAssignedSkill", {kPos}, Variant::Text(u"")},
      {"ChangeAgentPassword", {kText}, Variant::I2(-99)},
      {"StartRecord", {}, Variant::I2(-99)},
      {"AgentListGetAssignedAgentSkill", {kPos}, Variant::Text(u"")},
      {"QueueDetailInfoRequest", {}, Variant::I2(-99)},
      {"QueueDetailInfoGetTimeLevelCnt", {kPos}, Variant::I2(-99)},
      {"QueueDetailInfoGetCTITime", {}, Variant::Text(u"")},
      {"QueueDetailInfoGetCount", {}, Variant::I2(-99)},
      {"QueueDetailInfoGetPriority", {kPos}, Variant::I2(-99)},
      {"QueueDetailInfoGetANI", {kPos}, Variant::Text(u"")},
      {"QueueDetailInfoGetMaxWaitTime", {kPos}, Variant::I2(-99)},
      {"DisplayStatusBar", {kText}, Variant::I2(-99)},
      {"StatusBarSetFont", {kText}, Variant::I2(-99)},
      {"StatusBarSetSize", {kPos}, Variant::I2(-99)},
      {"StatusBarRingEventAction", {Variant::Bool(true)}, Variant::I2(-99)},
      {"CallLog", {kText, kText, kText, kText, kText}, Variant::I2(-99)},
      {"SetScreenPhoneState", {Variant::I4(1)}, Variant::I2(-99)},
      {"SetItemCount", {kPos, kPos}, Variant::I2(-99)},
      {"SetField", {kPos, kPos, kText}, Variant::I2(-99)},
      {"GetScreenPhoneState", {}, Variant::Bool(true)},
      {"GetAgentExtentionNo", {}, Variant::Text(u"")},
      {"GetAssignedAgentSkill", {}, Variant::Text(u"")},
      {"GetLastDialNumber", {}, Variant::Text(u"")},
      {"Offhook", {}, Variant::I2(0)},
      {"AgentListGetCount", {}, Variant::I2(0)},
      {"Logout", {}, Variant::I2(1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(o.get(), c.name, c.args), c.expected) << c.name;
}

TEST_F(CtrlProperties, ResultCodesReadAsKoreanText) {
  Ref<component::Object> o = Create();
  // Result code 1 has its own Korean text.
  EXPECT_EQ(Call(o.get(), "ErrorCodeToText", {Variant::I2(1)}), Variant::Text(u"\uC131\uACF5"));  // 성공
  std::u16string unknown;
  // The expected text for an unknown code is taken through the same UTF-8 to CP949 to UTF-16 route
  // as FromUtf8. The inner conversion's result is not checked.
  ASSERT_TRUE(platform::Cp949ToUtf16([] {
    std::string s;
    platform::Utf8ToCp949("알수 없는 에러코드", &s);
    return s;
  }(), &unknown));
  // -1031 gets the control's generic text for a code it does not know.
  EXPECT_EQ(Call(o.get(), "ErrorCodeToText", {Variant::I2(-1031)}), Variant::Text(unknown));
}

TEST_F(CtrlProperties, LoginWithoutAUsableSettingReturnsTheLocalCodeAndSendsNothing) {
  Ref<component::Object> o = Create();
  ASSERT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(u"a1001")), component::S_OK);
  // MSIID is still its default of -1. No server is set up in this test, so -1007 can only come
  // from the control's own check before sending.
  EXPECT_EQ(Call(o.get(), "Login"), Variant::I4(-1007)) << "an agent needs an MSIID";
}

}  // namespace
