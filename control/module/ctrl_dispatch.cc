// The dispatch interface _DKavlonClient: every property and method with its DISPID, name
// (spelt as hosts have always bound it, misspellings included), parameter names and types,
// bound to the member that serves it. The type information hosts read is built from this
// same table, so the two cannot disagree.
#include "ctrl_class.h"
#include "ctrl_ids.h"

namespace telvoq {

namespace {

using C = CKavlonClientCtrl;

}  // namespace

// Properties take DISPIDs 1 to 15, each bound to a getter and a setter from ctrl_properties.cc;
// methods start at 16, so a new entry needs a number not already used in any section.
void C::AddProperties(Table_t& t) {
  t.Property(1, "ServerSystemID", &C::GetServerSystemID, &C::SetServerSystemID);
  t.Property(2, "MasterServerSystemID", &C::GetMasterServerSystemID, &C::SetMasterServerSystemID);
  t.Property(3, "SubServerSystemID", &C::GetSubServerSystemID, &C::SetSubServerSystemID);
  t.Property(4, "ServerIP", &C::GetServerIP, &C::SetServerIP);
  t.Property(5, "MasterServerIP", &C::GetMasterServerIP, &C::SetMasterServerIP);
  t.Property(6, "SubServerIP", &C::GetSubServerIP, &C::SetSubServerIP);
  t.Property(7, "ServerPort", &C::GetServerPort, &C::SetServerPort);
  t.Property(8, "MasterServerPort", &C::GetMasterServerPort, &C::SetMasterServerPort);
  t.Property(9, "SubServerPort", &C::GetSubServerPort, &C::SetSubServerPort);
  t.Property(10, "MSIID", &C::GetMSIID, &C::SetMSIID);
  t.Property(11, "MSIIDRegistry", &C::GetMSIIDRegistry, &C::SetMSIIDRegistry);
  t.Property(12, "AgentID", &C::GetAgentID, &C::SetAgentID);
  t.Property(13, "AgentIDRegistry", &C::GetAgentIDRegistry, &C::SetAgentIDRegistry);
  t.Property(14, "AgentPassword", &C::GetAgentPassword, &C::SetAgentPassword);
  t.Property(15, "LogPath", &C::GetLogPath, &C::SetLogPath);
}

// DISPIDs 16 to 50. The braced lists give the parameter names in order, one per parameter of the
// bound member, and are what hosts see in the type information built from this table.
void C::AddSessionAndLists(Table_t& t) {
  t.Method(16, "Login", &C::Login);
  t.Method(17, "Logout", &C::Logout);
  t.Method(18, "Offhook", &C::Offhook);
  t.Method(19, "Onhook", &C::Onhook);
  t.Method(20, "Digit", &C::Digit, {"bstrDigit"});
  t.Method(21, "Hookflush", &C::Hookflush);
  // The transfer list is requested and counted by the logic, but its readers at DISPIDs 24 to 29
  // are bound to NoText and NoState, so every position answers with their fixed values.
  t.Method(22, "TransferListRequest", &C::TransferListRequest);
  t.Method(23, "TransferListGetCount", &C::TransferListGetCount);
  t.Method(24, "TransferListGetAgentID", &C::NoText, {"siPosition"});
  t.Method(25, "TransferListGetAgentName", &C::NoText, {"siPosition"});
  t.Method(26, "TransferListGetGroupID", &C::NoText, {"siPosition"});
  t.Method(27, "TransferListGetGroupName", &C::NoText, {"siPosition"});
  t.Method(28, "TransferListGetAgentState", &C::NoState, {"siPosition"});
  t.Method(29, "TransferListGetAgentExtentionNo", &C::NoText, {"siPosition"});
  t.Method(30, "ChangeAgentPassword", &C::ChangeAgentPassword, {"bstrNewPassword"});
  t.Method(31, "Hold", &C::Hold);
  t.Method(32, "StartRecord", &C::StartRecord);
  t.Method(33, "AgentListRequest", &C::AgentListRequest, {"bstrGroupID"});
  t.Method(34, "AgentListGetCount", &C::AgentListGetCount);
  t.Method(35, "AgentListGetAgentID", &C::AgentListGetAgentID, {"siPosition"});
  t.Method(36, "AgentListGetAgentName", &C::AgentListGetAgentName, {"siPosition"});
  t.Method(37, "AgentListGetGroupID", &C::AgentListGetGroupID, {"siPosition"});
  t.Method(38, "AgentListGetGroupName", &C::AgentListGetGroupName, {"siPosition"});
  t.Method(39, "AgentListGetAgentState", &C::AgentListGetAgentState, {"siPosition"});
  t.Method(40, "AgentListGetAgentExtentionNo", &C::AgentListGetAgentExtentionNo, {"siPosition"});
  t.Method(41, "AgentListGetAssignedAgentSkill", &C::AgentListGetAssignedAgentSkill, {"siPosition"});
  // Two parameter names, in the order of the member's two text parameters.
  t.Method(42, "StartAgentMonitoring", &C::StartAgentMonitoring, {"bstrGroupID", "bstrACDGroupDN"});
  t.Method(43, "StopAgentMonitoring", &C::StopAgentMonitoring);
  t.Method(44, "QueueSimpleInfoRequest", &C::QueueSimpleInfoRequest);
  t.Method(45, "QueueSimpleInfoGetAgentCount", &C::QueueSimpleInfoGetAgentCount);
  t.Method(46, "QueueSimpleInfoGetLoginCount", &C::QueueSimpleInfoGetLoginCount);
  t.Method(47, "QueueSimpleInfoGetReadyCount", &C::QueueSimpleInfoGetReadyCount);
  t.Method(48, "QueueSimpleInfoGetQueueCount", &C::QueueSimpleInfoGetQueueCount);
  t.Method(49, "QueueSimpleInfoGetHPriorityCnt", &C::QueueSimpleInfoGetHPriorityCnt);
  t.Method(50, "QueueSimpleInfoGetTimeLevelCnt", &C::QueueSimpleInfoGetTimeLevelCnt, {"siTimeLevel"});
}

// DISPIDs 51 to 67 all have fixed answers. Several placeholder members exist so each name keeps
// its own parameter list and return type in the type information: NotSupported takes nothing,
// NotSupportedFor one short, NoText a position and returns text, EmptyText returns text with no
// argument.
void C::AddQueueDetail(Table_t& t) {
  t.Method(51, "QueueDetailInfoRequest", &C::NotSupported);
  t.Method(52, "QueueDetailInfoGetAgentCount", &C::NotSupported);
  t.Method(53, "QueueDetailInfoGetLoginCount", &C::NotSupported);
  t.Method(54, "QueueDetailInfoGetReadyCount", &C::NotSupported);
  t.Method(55, "QueueDetailInfoGetQueueCount", &C::NotSupported);
  t.Method(56, "QueueDetailInfoGetHPriorityCnt", &C::NotSupported);
  // One member can serve several names with different parameter names: NotSupportedFor is
  // siTimeLevel here and siPosition at DISPIDs 61 and 66.
  t.Method(57, "QueueDetailInfoGetTimeLevelCnt", &C::NotSupportedFor, {"siTimeLevel"});
  t.Method(58, "QueueDetailInfoGetCTITime", &C::EmptyText);
  t.Method(59, "QueueDetailInfoGetCount", &C::NotSupported);
  t.Method(60, "QueueDetailInfoQueueInTime", &C::NoText, {"siPosition"});
  t.Method(61, "QueueDetailInfoGetPriority", &C::NotSupportedFor, {"siPosition"});
  t.Method(62, "QueueDetailInfoGetIVRData", &C::NoText, {"siPosition"});
  t.Method(63, "QueueDetailInfoGetAgentSkill", &C::NoText, {"siPosition"});
  t.Method(64, "QueueDetailInfoGetAgentGroup", &C::NoText, {"siPosition"});
  t.Method(65, "QueueDetailInfoGetACDOption", &C::NoText, {"siPosition"});
  t.Method(66, "QueueDetailInfoGetMaxWaitTime", &C::NotSupportedFor, {"siPosition"});
  t.Method(67, "QueueDetailInfoGetANI", &C::NoText, {"siPosition"});
}

// DISPIDs 68 to 99, then AboutBox. Numbers 16 to 99 give 84 methods and AboutBox makes 85, the
// count the class declares; DISPIDs 72 to 75 and 90, 91 have fixed answers.
void C::AddCommandsAndData(Table_t& t) {
  t.Method(68, "ErrorCodeToText", &C::ErrorCodeToText, {"siPosition"});
  // The sections group by number, not by subject: CallTransfer and MakeCall are call commands but
  // their DISPIDs are 69 and 70.
  t.Method(69, "CallTransfer", &C::CallTransfer, {"bstrData", "siMode", "siHookType"});
  t.Method(70, "MakeCall", &C::MakeCall, {"bstrDigit", "siMode", "bDoRecord", "siOutboundType"});
  t.Method(71, "TransferListGetAssignedSkill", &C::NoText, {"siPosition"});
  t.Method(72, "DisplayStatusBar", &C::NotSupportedText, {"bstrDisplay"});
  t.Method(73, "StatusBarSetFont", &C::NotSupportedText, {"bstrFont"});
  t.Method(74, "StatusBarSetSize", &C::NotSupportedFor, {"siSize"});
  t.Method(75, "StatusBarRingEventAction", &C::NotSupportedFlag, {"bTrueFalse"});
  t.Method(76, "CallLog", &C::CallLog,
           {"bstrCustomID", "bstrCustomTypeCode", "bstrConTypeCode", "bstrConDetailCode", "bstrConMemo"});
  t.Method(77, "SetScreenPhoneState", &C::SetScreenPhoneState, {"bUse"});
  t.Method(78, "SetAgentState", &C::SetAgentState, {"siState"});
  t.Method(79, "GetItemCount", &C::GetItemCount, {"siEvent"});
  // GetFieldLength, GetField, SetItemCount and SetField take siEvent first, then the field or
  // count, matching the members in ctrl_event_data.cc.
  t.Method(80, "GetFieldLength", &C::GetFieldLength, {"siEvent", "siField"});
  t.Method(81, "GetField", &C::GetField, {"siEvent", "siField"});
  t.Method(82, "SetItemCount", &C::SetItemCount, {"siEvent", "siCount"});
  t.Method(83, "SetField", &C::SetField, {"siEvent", "siField", "bstrTextData"});
  t.Method(84, "GetAgentName", &C::GetAgentName);
  t.Method(85, "GetGroupID", &C::GetGroupID);
  t.Method(86, "GetGroupName", &C::GetGroupName);
  t.Method(87, "GetAgentState", &C::GetAgentState);
  // GetScreenPhoneState is the only member in the table returning bool; the other getters here
  // return text or shorts.
  t.Method(88, "GetScreenPhoneState", &C::GetScreenPhoneState);
  t.Method(89, "GetAgentExtentionNo", &C::GetAgentExtentionNo);
  // GetAssignedAgentSkill and GetLastDialNumber share EmptyText with DISPID 58, so the three
  // answer alike.
  t.Method(90, "GetAssignedAgentSkill", &C::EmptyText);
  t.Method(91, "GetLastDialNumber", &C::EmptyText);
  t.Method(92, "GetCallID", &C::GetCallID);
  t.Method(93, "PlaySound", &C::PlaySound, {"siMode"});
  t.Method(94, "GetLastLoginDate", &C::GetLastLoginDate);
  t.Method(95, "SetStatusUpdateTimer", &C::SetStatusUpdateTimer, {"siSecond"});
  t.Method(96, "GetStatusInfo", &C::GetStatusInfo, {"bstrItem"});
  t.Method(97, "Mute", &C::Mute);
  t.Method(98, "AdminLogin", &C::AdminLogin);
  t.Method(99, "SetCallerID", &C::SetCallerID, {"bstrCallerID"});
  // AboutBox uses the framework's reserved component::kDispIdAboutBox, not a number from the 1 to
  // 99 sequence.
  t.Method(component::kDispIdAboutBox, "AboutBox", &C::AboutBox);
}

// A function-local static, so the table is built on first use and C++ runs that initialization
// only once even with concurrent first calls; later calls return the same object.
const component::DispatchTable<CKavlonClientCtrl>& CKavlonClientCtrl::Table() {
  static const component::DispatchTable<C> table = [] {
    // Named _DKavlonClient with the dispatch IID from ctrl_ids.h; the four sections then add their
    // entries in DISPID order.
    component::DispatchTable<C> t(kDispatchName, component::GuidOf(kDispatchIid));
    AddProperties(t);
    AddSessionAndLists(t);
    AddQueueDetail(t);
    AddCommandsAndData(t);
    return t;
  }();
  return table;
}

component::HRESULT CKavlonClientCtrl::Invoke(component::DispId id, component::InvokeKind kind,
                                             const component::Args& args, component::Variant* result,
                                             std::size_t* arg_error) {
  // The base class finds id in Table() and calls the bound member; arg_error and result are passed
  // on to it, and hr goes back to the host as it came.
  const component::HRESULT hr = TableObject::Invoke(id, kind, args, result, arg_error);
  // Every property set marks the control modified, though none of them is ever saved.
  if (kind == component::InvokeKind::kPropertyPut && component::Succeeded(hr)) SetModifiedFlag();
  return hr;
}

}  // namespace telvoq
