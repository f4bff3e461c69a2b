/*
 * Checks a created control against the numbers this program was compiled with. Two tables pair
 * each name with its enum value from kavlon_ids.h. CheckMembers first asks the control's dispatch
 * interface for the DISPID of every member name. It then looks up every event by name in the event
 * type information the control reports. The first name that is missing or numbered differently
 * ends the check, and the reason names it. Entry order decides only which mismatch is reported
 * when several differ.
 */
#include "kavlon_ids.h"

#include <iterator>

#include "typeinfo.h"

namespace host {
namespace {

// One name as the type library spells it, paired with the DISPID this program calls it by.
struct Named {
  const char* name;
  component::DispId id;
};

// Names exactly as the type library spells them (the "Extention" members included).
constexpr Named kMembers[] = {
    {"ServerSystemID", kServerSystemID},
    {"MasterServerSystemID", kMasterServerSystemID},
    {"SubServerSystemID", kSubServerSystemID},
    {"ServerIP", kServerIP},
    {"MasterServerIP", kMasterServerIP},
    {"SubServerIP", kSubServerIP},
    {"ServerPort", kServerPort},
    {"MasterServerPort", kMasterServerPort},
    {"SubServerPort", kSubServerPort},
    {"MSIID", kMSIID},
    {"MSIIDRegistry", kMSIIDRegistry},
    {"AgentID", kAgentID},
    {"AgentIDRegistry", kAgentIDRegistry},
    {"AgentPassword", kAgentPassword},
    {"LogPath", kLogPath},
    {"Login", kLogin},
    {"Logout", kLogout},
    {"Offhook", kOffhook},
    {"Onhook", kOnhook},
    {"Digit", kDigit},
    {"Hookflush", kHookflush},
    {"TransferListRequest", kTransferListRequest},
    {"TransferListGetCount", kTransferListGetCount},
    {"TransferListGetAgentID", kTransferListGetAgentID},
    {"TransferListGetAgentName", kTransferListGetAgentName},
    {"TransferListGetGroupID", kTransferListGetGroupID},
    {"TransferListGetGroupName", kTransferListGetGroupName},
    {"TransferListGetAgentState", kTransferListGetAgentState},
    {"TransferListGetAgentExtentionNo", kTransferListGetAgentExtentionNo},
    {"ChangeAgentPassword", kChangeAgentPassword},
    {"Hold", kHold},
    {"StartRecord", kStartRecord},
    {"AgentListRequest", kAgentListRequest},
    {"AgentListGetCount", kAgentListGetCount},
    {"AgentListGetAgentID", kAgentListGetAgentID},
    {"AgentListGetAgentName", kAgentListGetAgentName},
    {"AgentListGetGroupID", kAgentListGetGroupID},
    {"AgentListGetGroupName", kAgentListGetGroupName},
    {"AgentListGetAgentState", kAgentListGetAgentState},
    {"AgentListGetAgentExtentionNo", kAgentListGetAgentExtentionNo},
    {"AgentListGetAssignedAgentSkill", kAgentListGetAssignedAgentSkill},
    {"StartAgentMonitoring", kStartAgentMonitoring},
    {"StopAgentMonitoring", kStopAgentMonitoring},
    {"QueueSimpleInfoRequest", kQueueSimpleInfoRequest},
    {"QueueSimpleInfoGetAgentCount", kQueueSimpleInfoGetAgentCount},
    {"QueueSimpleInfoGetLoginCount", kQueueSimpleInfoGetLoginCount},
    {"QueueSimpleInfoGetReadyCount", kQueueSimpleInfoGetReadyCount},
    {"QueueSimpleInfoGetQueueCount", kQueueSimpleInfoGetQueueCount},
    {"QueueSimpleInfoGetHPriorityCnt", kQueueSimpleInfoGetHPriorityCnt},
    {"QueueSimpleInfoGetTimeLevelCnt", kQueueSimpleInfoGetTimeLevelCnt},
    {"ErrorCodeToText", kErrorCodeToText},
    {"CallTransfer", kCallTransfer},
    {"MakeCall", kMakeCall},
    {"TransferListGetAssignedSkill", kTransferListGetAssignedSkill},
    {"CallLog", kCallLog},
    {"SetScreenPhoneState", kSetScreenPhoneState},
    {"SetAgentState", kSetAgentState},
    {"GetItemCount", kGetItemCount},
    {"GetFieldLength", kGetFieldLength},
    {"GetField", kGetField},
    {"GetAgentName", kGetAgentName},
    {"GetGroupID", kGetGroupID},
    {"GetGroupName", kGetGroupName},
    {"GetAgentState", kGetAgentState},
    {"GetScreenPhoneState", kGetScreenPhoneState},
    {"GetAgentExtentionNo", kGetAgentExtentionNo},
    {"GetAssignedAgentSkill", kGetAssignedAgentSkill},
    {"GetLastDialNumber", kGetLastDialNumber},
    {"GetCallID", kGetCallID},
    {"PlaySound", kPlaySound},
    {"GetLastLoginDate", kGetLastLoginDate},
    {"SetStatusUpdateTimer", kSetStatusUpdateTimer},
    {"GetStatusInfo", kGetStatusInfo},
    {"Mute", kMute},
    {"AdminLogin", kAdminLogin},
    {"SetCallerID", kSetCallerID},
    {"AboutBox", kAboutBox},
};

// Events are not resolved through GetIDsOfNames; they are matched by name in the control's event
// type information.
constexpr Named kEvents[] = {
    {"RingBegin", kRingBegin},
    {"RingStop", kRingStop},
    {"IVRData", kIVRData},
    {"QueueAlarm", kQueueAlarm},
    {"AgentState", kAgentState},
    {"StatusUpdate", kStatusUpdate},
    {"RefreshComponent", kRefreshComponent},
    {"LocalOffhook", kLocalOffhook},
    {"LocalOnhook", kLocalOnhook},
    {"onInitializeEvent", kOnInitializeEvent},
    {"onLoginOk", kOnLoginOk},
    {"onLoginFail", kOnLoginFail},
    {"onAgentMonitoringData", kOnAgentMonitoringData},
};

}  // namespace

// Only the listed names are checked, so a control with extra members still passes. For example, if
// the control answers Login with 17 instead of 16, the loop stops there and returns false with
// "the control has no member Login as this program knows it".
bool CheckMembers(component::Object* control, std::string* why) {
  for (const Named& m : kMembers) {
    component::DispId id = 0;
    // Because of short-circuit evaluation, id is compared only after a successful lookup; a failed
    // lookup alone is enough to refuse the control.
    if (component::Failed(control->GetIDsOfNames(m.name, &id)) || id != m.id) {
      *why = std::string("the control has no member ") + m.name + " as this program knows it";
      return false;
    }
  }
  // When the control reports no event information, info is null for every entry, so the loop fails
  // on the first event in the table, RingBegin.
  const component::TypeInfo* events = control->GetEventInfo();
  for (const Named& e : kEvents) {
    const component::MemberInfo* info = events != nullptr ? events->FindByName(e.name) : nullptr;
    // A mismatch here means events would arrive under DISPIDs that DecodeEvent reads differently,
    // so the control is refused before any sink is connected.
    if (info == nullptr || info->id != e.id) {
      *why = std::string("the control does not fire ") + e.name + " as this program knows it";
      return false;
    }
  }
  // Reached only when every member and every event matched both name and number.
  return true;
}

}  // namespace host
