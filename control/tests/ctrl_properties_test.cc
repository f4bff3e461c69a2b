// Properties and fixed-answer members through the dispatch interface: defaults of a new
// control, texts converted at the boundary (Korean included), registry-backed properties, and
// texts that have no CP949 form.
#include "codepage.h"
#include "ctrl_host_support.h"
#include "reg_keys.h"

namespace {

using ctrltest::Args;
using ctrltest::DispId;
using ctrltest::Ref;
using ctrltest::Variant;

class CtrlProperties : public ctrltest::ControlHostTest {};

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
    ASSERT_EQ(Get(o.get(), name, &v), component::S_OK) << name;
    EXPECT_EQ(v, value) << name;
  }
}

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
  ASSERT_TRUE(platform::Utf8ToCp949("김민수-a1001", &expected));
  std::string stored;
  ASSERT_TRUE(component::RegReadString(HKEY_LOCAL_MACHINE, "SoftWare\\KavlonClient", "AGENT_ID", &stored));
  EXPECT_EQ(stored, expected);
}

TEST_F(CtrlProperties, NumbersAreConvertedToThePropertyTypeOrRefused) {
  Ref<component::Object> o = Create();
  Variant v;
  ASSERT_EQ(component::PutProperty(o.get(), "ServerPort", Variant::I2(5060)), component::S_OK);
  ASSERT_EQ(Get(o.get(), "ServerPort", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I4(5060));
  EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::I4(70000)), component::DISP_E_OVERFLOW);
  EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::Text(u"3001")), component::DISP_E_TYPEMISMATCH);
  ASSERT_EQ(Get(o.get(), "MSIID", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(-1)) << "a refused value changes nothing";
}

TEST_F(CtrlProperties, MsiidAndItsRegistryValueAreIndependent) {
  Ref<component::Object> o = Create();
  Variant v;
  ASSERT_EQ(component::PutProperty(o.get(), "MSIIDRegistry", Variant::I2(3005)), component::S_OK);
  ASSERT_EQ(Get(o.get(), "MSIID", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(-1));
  ASSERT_EQ(component::PutProperty(o.get(), "MSIID", Variant::I2(3001)), component::S_OK);
  ASSERT_EQ(Get(o.get(), "MSIIDRegistry", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(3005));
  Ref<component::Object> second = Create();
  ASSERT_EQ(Get(second.get(), "MSIIDRegistry", &v), component::S_OK);
  EXPECT_EQ(v, Variant::I2(3005)) << "kept in the registry, not in the control";
}

TEST_F(CtrlProperties, TextWithoutACp949FormIsRefusedWhereItWouldLeaveTheControl) {
  Ref<component::Object> o = Create();
  const std::u16string emoji = u"a\U0001F600";  // no CP949 form
  ASSERT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(u"a1001")), component::S_OK);
  EXPECT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(emoji)), component::DISP_E_TYPEMISMATCH);
  Variant v;
  ASSERT_EQ(Get(o.get(), "AgentID", &v), component::S_OK);
  EXPECT_EQ(v, Variant::Text(u"a1001"));
  std::size_t bad = 99;
  EXPECT_EQ(component::CallMethod(o.get(), "CallTransfer", {Variant::Text(emoji), Variant::I2(0), Variant::I2(0)}, &v,
                                  &bad),
            component::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 0u);
  // Members with a fixed answer give it whatever the text.
  EXPECT_EQ(Call(o.get(), "DisplayStatusBar", {Variant::Text(emoji)}), Variant::I2(-99));
  EXPECT_EQ(Call(o.get(), "ChangeAgentPassword", {Variant::Text(emoji)}), Variant::I2(-99));
}

// Every property set marks the control modified; reading, calling a method and a refused
// value leave it as it was.
TEST_F(CtrlProperties, EverySetMarksTheControlModifiedAndNothingElseDoes) {
  const char* const properties[] = {
      "ServerSystemID", "MasterServerSystemID", "SubServerSystemID", "ServerIP", "MasterServerIP",
      "SubServerIP",    "ServerPort",           "MasterServerPort",  "SubServerPort", "MSIID",
      "MSIIDRegistry",  "AgentID",              "AgentIDRegistry",   "AgentPassword", "LogPath",
  };
  for (const char* name : properties) {
    Ref<component::Object> o = Create();
    Variant v;
    ASSERT_EQ(Get(o.get(), name, &v), component::S_OK) << name;
    EXPECT_EQ(o->IsDirty(), component::S_FALSE) << name;
    ASSERT_EQ(component::PutProperty(o.get(), name, v), component::S_OK) << name << ": its own value, set back";
    EXPECT_EQ(o->IsDirty(), component::S_OK) << name;
  }

  Ref<component::Object> o = Create();
  EXPECT_EQ(Call(o.get(), "GetAgentName"), Variant::Text(u""));
  EXPECT_EQ(component::PutProperty(o.get(), "MSIID", Variant::Text(u"3001")), component::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(u"a\U0001F600")), component::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(o->IsDirty(), component::S_FALSE);
}

TEST_F(CtrlProperties, FixedAnswerMembersAnswerBeforeAnyLogin) {
  Ref<component::Object> o = Create();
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
  EXPECT_EQ(Call(o.get(), "ErrorCodeToText", {Variant::I2(1)}), Variant::Text(u"\uC131\uACF5"));  // 성공
  std::u16string unknown;
  ASSERT_TRUE(platform::Cp949ToUtf16([] {
    std::string s;
    platform::Utf8ToCp949("알수 없는 에러코드", &s);
    return s;
  }(), &unknown));
  EXPECT_EQ(Call(o.get(), "ErrorCodeToText", {Variant::I2(-1031)}), Variant::Text(unknown));
}

TEST_F(CtrlProperties, LoginWithoutAUsableSettingReturnsTheLocalCodeAndSendsNothing) {
  Ref<component::Object> o = Create();
  ASSERT_EQ(component::PutProperty(o.get(), "AgentID", Variant::Text(u"a1001")), component::S_OK);
  EXPECT_EQ(Call(o.get(), "Login"), Variant::I4(-1007)) << "an agent needs an MSIID";
}

}  // namespace
