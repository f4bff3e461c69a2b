// The automation interface as a host reads it from a created control: the members with their
// DISPIDs, names (misspellings kept), parameter names and types, and the events.
#include <map>
#include <set>
#include <string>

#include "ctrl_host_support.h"

namespace {

using ctrltest::Args;
using ctrltest::DispId;
using ctrltest::Ref;
using ctrltest::Variant;

using component::DescribeMember;
using component::MemberInfo;
using component::MemberKind;

// Adds nothing to ControlHostTest; the tests use its Create and the created control's type
// information.
class CtrlTypeInfo : public ctrltest::ControlHostTest {};

// Maps each DISPID to DescribeMember's one-line signature. Because it is a std::map, a repeated
// DISPID would keep only the last member.
std::map<DispId, std::string> Describe(const component::TypeInfo* info) {
  std::map<DispId, std::string> m;
  for (const MemberInfo& member : info->members()) m[member.id] = DescribeMember(member);
  return m;
}

TEST_F(CtrlTypeInfo, TheDispatchInterfaceHas15PropertiesAnd85MethodsTheAboutBoxAmongThem) {
  Ref<component::Object> o = Create();
  const component::TypeInfo* info = o->GetTypeInfo();
  ASSERT_NE(info, nullptr);
  // An empty problem() means the type information was built without a reported problem.
  EXPECT_EQ(info->problem(), "");
  EXPECT_EQ(info->name(), "_DKavlonClient");
  EXPECT_EQ(info->iid(), component::GuidOf("{8E4D2B71-90C3-4A5E-B7F6-2D1E3C5A9F04}"));
  std::set<DispId> properties, methods;
  // Members are split by kind; each set holds DISPIDs.
  for (const MemberInfo& m : info->members()) (m.kind == MemberKind::kProperty ? properties : methods).insert(m.id);
  // Fifteen distinct DISPIDs whose smallest is 1 and largest is 15 can only be 1 through 15, each
  // exactly once.
  EXPECT_EQ(properties.size(), 15u);
  EXPECT_EQ(*properties.begin(), 1);
  EXPECT_EQ(*properties.rbegin(), 15);
  // 84 DISPIDs from 16 to 99 inclusive, plus the about box, make 85.
  EXPECT_EQ(methods.size(), 85u) << "DISPIDs 16 to 99 and the about box";
  EXPECT_EQ(methods.count(component::kDispIdAboutBox), 1u);
  for (DispId id = 16; id <= 99; ++id) EXPECT_EQ(methods.count(id), 1u) << id;
}

TEST_F(CtrlTypeInfo, MembersCarryTheirNamesParametersAndTypes) {
  Ref<component::Object> o = Create();
  const std::map<DispId, std::string> members = Describe(o->GetTypeInfo());
  // A sample across the DISPID range with the expected signature text. Members not listed here are
  // not compared.
  const std::map<DispId, std::string> expected = {
      {1, "property short ServerSystemID"},
      {4, "property text ServerIP"},
      {7, "property long ServerPort"},
      {10, "property short MSIID"},
      {11, "property short MSIIDRegistry"},
      {13, "property text AgentIDRegistry"},
      {14, "property text AgentPassword"},
      {15, "property text LogPath"},
      {16, "long Login()"},
      {17, "short Logout()"},
      {20, "short Digit(text bstrDigit)"},
      {24, "text TransferListGetAgentID(short siPosition)"},
      {29, "text TransferListGetAgentExtentionNo(short siPosition)"},
      {30, "short ChangeAgentPassword(text bstrNewPassword)"},
      {40, "text AgentListGetAgentExtentionNo(short siPosition)"},
      {42, "short StartAgentMonitoring(text bstrGroupID, text bstrACDGroupDN)"},
      {50, "short QueueSimpleInfoGetTimeLevelCnt(short siTimeLevel)"},
      {58, "text QueueDetailInfoGetCTITime()"},
      {68, "text ErrorCodeToText(short siPosition)"},
      {69, "short CallTransfer(text bstrData, short siMode, short siHookType)"},
      {70, "short MakeCall(text bstrDigit, short siMode, long bDoRecord, short siOutboundType)"},
      {75, "short StatusBarRingEventAction(long bTrueFalse)"},
      {76, "short CallLog(text bstrCustomID, text bstrCustomTypeCode, text bstrConTypeCode, "
           "text bstrConDetailCode, text bstrConMemo)"},
      {81, "text GetField(short siEvent, short siField)"},
      {83, "short SetField(short siEvent, short siField, text bstrTextData)"},
      {88, "bool GetScreenPhoneState()"},
      {89, "text GetAgentExtentionNo()"},
      {93, "short PlaySound(short siMode)"},
      {98, "long AdminLogin()"},
      {99, "short SetCallerID(text bstrCallerID)"},
      {component::kDispIdAboutBox, "void AboutBox()"},
  };
  for (const auto& [id, text] : expected) {
    auto it = members.find(id);
    // ASSERT, so that a missing DISPID does not dereference end() on the next line.
    ASSERT_NE(it, members.end()) << id;
    EXPECT_EQ(it->second, text) << id;
  }
}

TEST_F(CtrlTypeInfo, NamesBindAsSpeltIncludingTheMisspellings) {
  Ref<component::Object> o = Create();
  // Binding ignores case ("adminlogin", "SERVERIP"). An event name does not bind on the dispatch
  // interface. Only the misspelling "Extention" binds; the correct spelling is unknown. A negative
  // DispId marks a name that must be refused.
  const std::pair<const char*, DispId> names[] = {
      {"AgentListGetAgentExtentionNo", 40}, {"GetAgentExtentionNo", 89}, {"TransferListGetAgentExtentionNo", 29},
      {"adminlogin", 98},                  {"SERVERIP", 4},             {"onInitializeEvent", -1},
      {"GetAgentExtensionNo", -1},
  };
  for (const auto& [name, id] : names) {
    DispId got = 0;
    const component::HRESULT hr = o->GetIDsOfNames(name, &got);
    if (id < 0) {
      EXPECT_EQ(hr, component::DISP_E_UNKNOWNNAME) << name;
    } else {
      EXPECT_EQ(hr, component::S_OK) << name;
      EXPECT_EQ(got, id) << name;
    }
  }
}

TEST_F(CtrlTypeInfo, TheEventInterfaceHasItsThirteenEvents) {
  Ref<component::Object> o = Create();
  const component::TypeInfo* events = o->GetEventInfo();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->problem(), "");
  EXPECT_EQ(events->name(), "_DKavlonClientEvents");
  EXPECT_EQ(events->iid(), component::GuidOf("{C27B9E53-1D48-4F0A-A6C3-7E85B2D0F916}"));
  const std::map<DispId, std::string> expected = {
      {1, "void RingBegin(short siEvent)"},
      {2, "void RingStop()"},
      {3, "void IVRData(short siEvent)"},
      {4, "void QueueAlarm(short siMode, short siQueueCount)"},
      {5, "void AgentState(short siMain, short siSub, short siState)"},
      {6, "void StatusUpdate()"},
      {7, "void RefreshComponent()"},
      {8, "void LocalOffhook()"},
      {9, "void LocalOnhook()"},
      {10, "void onInitializeEvent()"},
      {11, "void onLoginOk()"},
      {12, "void onLoginFail(short siErrorCode)"},
      {13, "void onAgentMonitoringData(text bstrAgentID, text bstrExtension, short siCurrentState, "
           "long lStateKeepTime)"},
  };
  // The whole map is compared, so an extra or missing event fails as surely as a wrong signature.
  EXPECT_EQ(Describe(events), expected);
}

TEST_F(CtrlTypeInfo, ThePropertyPageIsAClassOfItsOwn) {
  Ref<component::Object> page;
  // The page is created through its own ProgID, separately from the control.
  ASSERT_EQ(component::CreateInstance(telvoq::kPageProgId, &page), component::S_OK);
  EXPECT_TRUE(page->GetTypeInfo()->members().empty());
  EXPECT_EQ(page->GetEventInfo(), nullptr);
  ctrltest::RecordingContext dc;
  // Drawing the page records exactly one text, checked below.
  ASSERT_EQ(page->Draw(&dc, component::Rect{0, 0, 300, 200}), component::S_OK);
  ASSERT_EQ(dc.texts.size(), 1u);
  EXPECT_EQ(dc.texts[0].text, u"TODO: Place controls to manipulate properties of Telvoq Control on this dialog.");
}

}  // namespace
