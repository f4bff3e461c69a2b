// The control's automation interface as its type library declares it: the DISPID of every
// property, method and event, and the names a host binds them by.
//
// A host compiled against these numbers checks, once it has created the control, that the
// control it got answers to every name with the same DISPID (CheckMembers), so a control of
// another interface version is refused with the member that differs instead of misbehaving.
#pragma once

#include <string>

#include "object.h"

namespace host {

// Properties (each read and written) and methods of _DKavlonClient. Left out are the members
// that only answer a fixed placeholder (the detailed queue figures, the status bar, SetItemCount
// and SetField): no host gains anything by calling them.
enum Member : component::DispId {
  kServerSystemID = 1,
  kMasterServerSystemID = 2,
  kSubServerSystemID = 3,
  kServerIP = 4,
  kMasterServerIP = 5,
  kSubServerIP = 6,
  kServerPort = 7,
  kMasterServerPort = 8,
  kSubServerPort = 9,
  kMSIID = 10,
  kMSIIDRegistry = 11,
  kAgentID = 12,
  kAgentIDRegistry = 13,
  kAgentPassword = 14,
  kLogPath = 15,
  kLogin = 16,
  kLogout = 17,
  kOffhook = 18,
  kOnhook = 19,
  kDigit = 20,
  kHookflush = 21,
  kTransferListRequest = 22,
  kTransferListGetCount = 23,
  kTransferListGetAgentID = 24,
  kTransferListGetAgentName = 25,
  kTransferListGetGroupID = 26,
  kTransferListGetGroupName = 27,
  kTransferListGetAgentState = 28,
  kTransferListGetAgentExtentionNo = 29,
  kChangeAgentPassword = 30,
  kHold = 31,
  kStartRecord = 32,
  kAgentListRequest = 33,
  kAgentListGetCount = 34,
  kAgentListGetAgentID = 35,
  kAgentListGetAgentName = 36,
  kAgentListGetGroupID = 37,
  kAgentListGetGroupName = 38,
  kAgentListGetAgentState = 39,
  kAgentListGetAgentExtentionNo = 40,
  kAgentListGetAssignedAgentSkill = 41,
  kStartAgentMonitoring = 42,
  kStopAgentMonitoring = 43,
  kQueueSimpleInfoRequest = 44,
  kQueueSimpleInfoGetAgentCount = 45,
  kQueueSimpleInfoGetLoginCount = 46,
  kQueueSimpleInfoGetReadyCount = 47,
  kQueueSimpleInfoGetQueueCount = 48,
  kQueueSimpleInfoGetHPriorityCnt = 49,
  kQueueSimpleInfoGetTimeLevelCnt = 50,
  kErrorCodeToText = 68,
  kCallTransfer = 69,
  kMakeCall = 70,
  kTransferListGetAssignedSkill = 71,
  kCallLog = 76,
  kSetScreenPhoneState = 77,
  kSetAgentState = 78,
  kGetItemCount = 79,
  kGetFieldLength = 80,
  kGetField = 81,
  kGetAgentName = 84,
  kGetGroupID = 85,
  kGetGroupName = 86,
  kGetAgentState = 87,
  kGetScreenPhoneState = 88,
  kGetAgentExtentionNo = 89,
  kGetAssignedAgentSkill = 90,
  kGetLastDialNumber = 91,
  kGetCallID = 92,
  kPlaySound = 93,
  kGetLastLoginDate = 94,
  kSetStatusUpdateTimer = 95,
  kGetStatusInfo = 96,
  kMute = 97,
  kAdminLogin = 98,
  kSetCallerID = 99,
  kAboutBox = -552,
};

// Events of _DKavlonClientEvents.
enum Event : component::DispId {
  kRingBegin = 1,
  kRingStop = 2,
  kIVRData = 3,
  kQueueAlarm = 4,
  kAgentState = 5,
  kStatusUpdate = 6,
  kRefreshComponent = 7,
  kLocalOffhook = 8,
  kLocalOnhook = 9,
  kOnInitializeEvent = 10,
  kOnLoginOk = 11,
  kOnLoginFail = 12,
  kOnAgentMonitoringData = 13,
};

// True when `control` answers to every member and fires every event above under its name
// and DISPID; otherwise false with *why naming the first one that differs.
bool CheckMembers(component::Object* control, std::string* why);

}  // namespace host
