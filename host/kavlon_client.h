// TKavlonClient, the typed wrapper of the CTI client control: every property and method a
// host uses, typed as the control's type library declares them, over its dispatch interface;
// its events as the Qt signals of ControlEvents; its message window pumped from the Qt event
// loop of the thread that created the wrapper.
//
// Everything here belongs to that thread: create, call and destroy the wrapper there (a
// program with windows does so on a ControlThread, control_thread.h). Texts cross as CP949
// bytes (QByteArray); the control's automation texts are UTF-16, converted here. 16-bit
// parameters are std::int16_t, so a caller's conversion is its own. A call the control
// refuses (a wrong type, no such member) answers as the control's own failure would: -1, an
// empty text, false. The wrapper owns its reference to the control; destroying it
// disconnects the events, takes the site back and lets the module go once nothing else uses
// it.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>

#include "control_events.h"
#include "kavlon_ids.h"
#include "variant_text.h"

class QSocketNotifier;

namespace host {

class TKavlonClient : public ControlEvents {
  Q_OBJECT
 public:
  // The control's registered class ID and ProgID.
  static constexpr const char* kClassId = "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}";
  static constexpr const char* kProgId = "KAVLONCLIENT.KavlonClientCtrl.1";

  // Creates the control named by a class ID in braces or a ProgID, checks that it is the
  // control this wrapper knows (kavlon_ids.h), shows it off-screen (its timer starts with its
  // first size) and connects its events. Null with *why (the reason and result code) when it
  // cannot be made.
  static std::unique_ptr<TKavlonClient> Create(const std::string& name, std::string* why);
  ~TKavlonClient() override;

  // Connection and account; they take effect at the next login.
  void SetServerSystemID(std::int16_t v) { Put(kServerSystemID, I2(v)); }
  void SetMasterServerSystemID(std::int16_t v) { Put(kMasterServerSystemID, I2(v)); }
  void SetSubServerSystemID(std::int16_t v) { Put(kSubServerSystemID, I2(v)); }
  void SetServerIP(const QByteArray& v) { Put(kServerIP, Text(v)); }
  void SetMasterServerIP(const QByteArray& v) { Put(kMasterServerIP, Text(v)); }
  void SetSubServerIP(const QByteArray& v) { Put(kSubServerIP, Text(v)); }
  void SetServerPort(std::int32_t v) { Put(kServerPort, I4(v)); }
  void SetMasterServerPort(std::int32_t v) { Put(kMasterServerPort, I4(v)); }
  void SetSubServerPort(std::int32_t v) { Put(kSubServerPort, I4(v)); }
  void SetMSIID(std::int16_t v) { Put(kMSIID, I2(v)); }
  void SetMSIIDRegistry(std::int16_t v) { Put(kMSIIDRegistry, I2(v)); }
  void SetAgentID(const QByteArray& v) { Put(kAgentID, Text(v)); }
  void SetAgentIDRegistry(const QByteArray& v) { Put(kAgentIDRegistry, Text(v)); }
  void SetAgentPassword(const QByteArray& v) { Put(kAgentPassword, Text(v)); }
  void SetLogPath(const QByteArray& v) { Put(kLogPath, Text(v)); }

  int ServerSystemID() { return Int(Get(kServerSystemID)); }
  int MasterServerSystemID() { return Int(Get(kMasterServerSystemID)); }
  int SubServerSystemID() { return Int(Get(kSubServerSystemID)); }
  QByteArray ServerIP() { return Bytes(Get(kServerIP)); }
  QByteArray MasterServerIP() { return Bytes(Get(kMasterServerIP)); }
  QByteArray SubServerIP() { return Bytes(Get(kSubServerIP)); }
  int ServerPort() { return Int(Get(kServerPort)); }
  int MasterServerPort() { return Int(Get(kMasterServerPort)); }
  int SubServerPort() { return Int(Get(kSubServerPort)); }
  int MSIID() { return Int(Get(kMSIID)); }
  int MSIIDRegistry() { return Int(Get(kMSIIDRegistry)); }
  QByteArray AgentID() { return Bytes(Get(kAgentID)); }
  QByteArray AgentIDRegistry() { return Bytes(Get(kAgentIDRegistry)); }
  QByteArray AgentPassword() { return Bytes(Get(kAgentPassword)); }
  QByteArray LogPath() { return Bytes(Get(kLogPath)); }

  // The session: an agent's or the administrator's login, and its end.
  int Login() { return Int(Call(kLogin)); }
  int AdminLogin() { return Int(Call(kAdminLogin)); }
  int Logout() { return Int(Call(kLogout)); }
  QByteArray GetAgentName() { return Bytes(Call(kGetAgentName)); }
  QByteArray GetGroupID() { return Bytes(Call(kGetGroupID)); }
  QByteArray GetGroupName() { return Bytes(Call(kGetGroupName)); }
  QByteArray GetLastLoginDate() { return Bytes(Call(kGetLastLoginDate)); }
  QByteArray GetAgentExtentionNo() { return Bytes(Call(kGetAgentExtentionNo)); }
  QByteArray GetAssignedAgentSkill() { return Bytes(Call(kGetAssignedAgentSkill)); }
  QByteArray ErrorCodeToText(int code) { return Bytes(Call(kErrorCodeToText, {I2(static_cast<std::int16_t>(code))})); }

  // Calls and the agent's state.
  int Offhook() { return Int(Call(kOffhook)); }
  int Onhook() { return Int(Call(kOnhook)); }
  int Digit(const QByteArray& digits) { return Int(Call(kDigit, {Text(digits)})); }
  int Hookflush() { return Int(Call(kHookflush)); }
  int Hold() { return Int(Call(kHold)); }
  int Mute() { return Int(Call(kMute)); }
  int CallTransfer(const QByteArray& data, std::int16_t mode, std::int16_t hookType) {
    return Int(Call(kCallTransfer, {Text(data), I2(mode), I2(hookType)}));
  }
  int MakeCall(const QByteArray& digits, std::int16_t mode, std::int32_t doRecord, std::int16_t outboundType) {
    return Int(Call(kMakeCall, {Text(digits), I2(mode), I4(doRecord), I2(outboundType)}));
  }
  int SetCallerID(const QByteArray& callerId) { return Int(Call(kSetCallerID, {Text(callerId)})); }
  int SetAgentState(std::int16_t state) { return Int(Call(kSetAgentState, {I2(state)})); }
  int GetAgentState() { return Int(Call(kGetAgentState)); }
  QByteArray GetCallID() { return Bytes(Call(kGetCallID)); }
  QByteArray GetLastDialNumber() { return Bytes(Call(kGetLastDialNumber)); }
  int PlaySound(std::int16_t mode) { return Int(Call(kPlaySound, {I2(mode)})); }
  int ChangeAgentPassword(const QByteArray& password) { return Int(Call(kChangeAgentPassword, {Text(password)})); }
  int StartRecord() { return Int(Call(kStartRecord)); }
  int CallLog(const QByteArray& customId, const QByteArray& customTypeCode, const QByteArray& conTypeCode,
              const QByteArray& conDetailCode, const QByteArray& conMemo) {
    return Int(Call(kCallLog, {Text(customId), Text(customTypeCode), Text(conTypeCode), Text(conDetailCode),
                               Text(conMemo)}));
  }
  int SetScreenPhoneState(std::int32_t use) { return Int(Call(kSetScreenPhoneState, {I4(use)})); }
  bool GetScreenPhoneState() { return Int(Call(kGetScreenPhoneState)) != 0; }

  // What the last events carried (ring data and the like).
  int GetItemCount(std::int16_t event) { return Int(Call(kGetItemCount, {I2(event)})); }
  int GetFieldLength(std::int16_t event, std::int16_t field) { return Int(Call(kGetFieldLength, {I2(event), I2(field)})); }
  QByteArray GetField(std::int16_t event, std::int16_t field) { return Bytes(Call(kGetField, {I2(event), I2(field)})); }
  QByteArray GetStatusInfo(const QByteArray& item) { return Bytes(Call(kGetStatusInfo, {Text(item)})); }

  // Colleagues: the transfer list and the agent list of a group.
  int TransferListRequest() { return Int(Call(kTransferListRequest)); }
  int TransferListGetCount() { return Int(Call(kTransferListGetCount)); }
  QByteArray TransferListGetAgentID(std::int16_t i) { return Bytes(Call(kTransferListGetAgentID, {I2(i)})); }
  QByteArray TransferListGetAgentName(std::int16_t i) { return Bytes(Call(kTransferListGetAgentName, {I2(i)})); }
  QByteArray TransferListGetGroupID(std::int16_t i) { return Bytes(Call(kTransferListGetGroupID, {I2(i)})); }
  QByteArray TransferListGetGroupName(std::int16_t i) { return Bytes(Call(kTransferListGetGroupName, {I2(i)})); }
  int TransferListGetAgentState(std::int16_t i) { return Int(Call(kTransferListGetAgentState, {I2(i)})); }
  QByteArray TransferListGetAgentExtentionNo(std::int16_t i) { return Bytes(Call(kTransferListGetAgentExtentionNo, {I2(i)})); }
  QByteArray TransferListGetAssignedSkill(std::int16_t i) { return Bytes(Call(kTransferListGetAssignedSkill, {I2(i)})); }
  int AgentListRequest(const QByteArray& groupId) { return Int(Call(kAgentListRequest, {Text(groupId)})); }
  int AgentListGetCount() { return Int(Call(kAgentListGetCount)); }
  QByteArray AgentListGetAgentID(std::int16_t i) { return Bytes(Call(kAgentListGetAgentID, {I2(i)})); }
  QByteArray AgentListGetAgentName(std::int16_t i) { return Bytes(Call(kAgentListGetAgentName, {I2(i)})); }
  QByteArray AgentListGetGroupID(std::int16_t i) { return Bytes(Call(kAgentListGetGroupID, {I2(i)})); }
  QByteArray AgentListGetGroupName(std::int16_t i) { return Bytes(Call(kAgentListGetGroupName, {I2(i)})); }
  int AgentListGetAgentState(std::int16_t i) { return Int(Call(kAgentListGetAgentState, {I2(i)})); }
  QByteArray AgentListGetAgentExtentionNo(std::int16_t i) { return Bytes(Call(kAgentListGetAgentExtentionNo, {I2(i)})); }
  QByteArray AgentListGetAssignedAgentSkill(std::int16_t i) { return Bytes(Call(kAgentListGetAssignedAgentSkill, {I2(i)})); }

  // Queue figures, read on request or every few seconds (StatusUpdate follows each read).
  int QueueSimpleInfoRequest() { return Int(Call(kQueueSimpleInfoRequest)); }
  int QueueSimpleInfoGetAgentCount() { return Int(Call(kQueueSimpleInfoGetAgentCount)); }
  int QueueSimpleInfoGetLoginCount() { return Int(Call(kQueueSimpleInfoGetLoginCount)); }
  int QueueSimpleInfoGetReadyCount() { return Int(Call(kQueueSimpleInfoGetReadyCount)); }
  int QueueSimpleInfoGetQueueCount() { return Int(Call(kQueueSimpleInfoGetQueueCount)); }
  int QueueSimpleInfoGetHPriorityCnt() { return Int(Call(kQueueSimpleInfoGetHPriorityCnt)); }
  int QueueSimpleInfoGetTimeLevelCnt(std::int16_t level) { return Int(Call(kQueueSimpleInfoGetTimeLevelCnt, {I2(level)})); }
  int SetStatusUpdateTimer(std::int16_t seconds) { return Int(Call(kSetStatusUpdateTimer, {I2(seconds)})); }

  // The administrator's monitoring of every agent (onAgentMonitoringData every 3 s).
  int StartAgentMonitoring(const QByteArray& groupId, const QByteArray& acdGroupDn) {
    return Int(Call(kStartAgentMonitoring, {Text(groupId), Text(acdGroupDn)}));
  }
  int StopAgentMonitoring() { return Int(Call(kStopAgentMonitoring)); }

  // The control's about box, through the site's dialog request (answered at once here).
  void AboutBox() { Call(kAboutBox); }

  // Delivers the control's posted messages and due timer ticks now, as the thread's event loop
  // does when the control's window becomes readable; roundDone follows.
  void PumpNow() { Pump(); }

 private:
  explicit TKavlonClient(component::Ref<component::Object> control);
  bool Connect(std::string* why);
  void Pump();

  static component::Variant I2(std::int16_t v) { return component::Variant::I2(v); }
  static component::Variant I4(std::int32_t v) { return component::Variant::I4(v); }
  static component::Variant Text(const QByteArray& v) { return BytesVariant(v); }
  static int Int(const component::Variant& v) { return VariantInt(v); }
  static QByteArray Bytes(const component::Variant& v) { return VariantBytes(v); }

  void Put(component::DispId id, component::Variant value);
  component::Variant Get(component::DispId id);
  component::Variant Call(component::DispId id, const component::Args& args = {});

  component::Ref<component::Object> control_;
  component::Ref<component::HostSite> site_;
  component::Ref<component::EventSink> sink_;
  std::uint32_t cookie_ = 0;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace host
