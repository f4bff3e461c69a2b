// CKavlonClientCtrl: the control class of the module. It is the automation surface over one
// CCTILogic: 15 properties, 85 methods and the about box (ctrl_dispatch.cc binds them), 13
// events, a window whose procedure hands every message to the logic, drawing and the about
// box through the host's site.
//
// Ownership: the control owns its CCTILogic, its MessageWindow and the sound player it lends
// the logic; the logic goes first when the control is destroyed, then the window with
// whatever was still queued on it, so nothing is delivered afterwards. Texts are UTF-16 at
// the dispatch boundary and CP949 inside. Everything runs on the host's thread; events are
// fired only while the host pumps the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "component.h"
#include "cti_logic.h"
#include "cti_owner.h"
#include "ctrl_sound.h"
#include "message_window.h"

namespace telvoq {

class CKavlonClientCtrl final : public component::TableObject<CKavlonClientCtrl>, public CTIOwner {
 public:
  CKavlonClientCtrl();

  static const component::DispatchTable<CKavlonClientCtrl>& Table();
  static const component::TypeInfo* Events();

  // The table's Invoke, and a property put that succeeded marks the control modified.
  component::HRESULT Invoke(component::DispId id, component::InvokeKind kind, const component::Args& args,
                            component::Variant* result, std::size_t* arg_error) override;
  component::HRESULT Draw(component::DrawContext* context, const component::Rect& bounds) override;
  component::HRESULT Activate(int width, int height) override;
  int WindowFd() override;
  int PumpMessages() override;
  // Edit shows the control where the host has it; Properties shows its property page.
  component::HRESULT GetVerbs(std::vector<component::Verb>* verbs) override;
  component::HRESULT DoVerb(int id, const component::Rect& position) override;

  // CTIOwner: the window.
  bool PostToWindow(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) override;
  bool SetWindowTimer(std::uint32_t uId, std::uint32_t uIntervalMs) override;
  bool KillWindowTimer(std::uint32_t uId) override;
  bool WatchSocket(int nFd, std::uint32_t uMsg) override;
  bool UnwatchSocket(int nFd) override;

  // CTIOwner: the events (ctrl_events.cc).
  void FireRingBegin(std::int16_t siEvent) override;
  void FireRingStop() override;
  void FireIVRData(std::int16_t siEvent) override;
  void FireQueueAlarm(std::int16_t siMode, std::int16_t siQueueCount) override;
  void FireAgentState(std::int16_t siMain, std::int16_t siSub, std::int16_t siState) override;
  void FireStatusUpdate() override;
  void FireRefreshComponent() override;
  void FireLocalOffhook() override;
  void FireLocalOnhook() override;
  void FireOnInitializeEvent() override;
  void FireOnLoginOk() override;
  void FireOnLoginFail(std::int16_t siErrorCode) override;
  void FireOnAgentMonitoringData(const char* lpAgentID, const char* lpExtension, std::int16_t siCurrentState,
                                 std::int32_t lStateKeepTime) override;

 private:
  ~CKavlonClientCtrl() override;

  // The four sections of the dispatch table (ctrl_dispatch.cc).
  using Table_t = component::DispatchTable<CKavlonClientCtrl>;
  static void AddProperties(Table_t& t);
  static void AddSessionAndLists(Table_t& t);
  static void AddQueueDetail(Table_t& t);
  static void AddCommandsAndData(Table_t& t);

  // Fires one event to every advised sink; the control stays alive until the sinks are done
  // even when a handler releases the host's last reference.
  void Fire(component::DispId id, const component::Args& args);

  // ---- properties (ctrl_properties.cc) ----
  std::int16_t GetServerSystemID() const;
  void SetServerSystemID(std::int16_t si);
  std::int16_t GetMasterServerSystemID() const;
  void SetMasterServerSystemID(std::int16_t si);
  std::int16_t GetSubServerSystemID() const;
  void SetSubServerSystemID(std::int16_t si);
  std::u16string GetServerIP() const;
  void SetServerIP(const std::u16string& text);
  std::u16string GetMasterServerIP() const;
  void SetMasterServerIP(const std::u16string& text);
  std::u16string GetSubServerIP() const;
  void SetSubServerIP(const std::u16string& text);
  std::int32_t GetServerPort() const;
  void SetServerPort(std::int32_t l);
  std::int32_t GetMasterServerPort() const;
  void SetMasterServerPort(std::int32_t l);
  std::int32_t GetSubServerPort() const;
  void SetSubServerPort(std::int32_t l);
  std::int16_t GetMSIID() const;
  void SetMSIID(std::int16_t si);
  std::int16_t GetMSIIDRegistry() const;
  void SetMSIIDRegistry(std::int16_t si);
  std::u16string GetAgentID() const;
  void SetAgentID(const std::u16string& text);
  std::u16string GetAgentIDRegistry() const;
  void SetAgentIDRegistry(const std::u16string& text);
  std::u16string GetAgentPassword() const;
  void SetAgentPassword(const std::u16string& text);
  std::u16string GetLogPath() const;
  void SetLogPath(const std::u16string& text);

  // ---- session and commands (ctrl_commands.cc) ----
  std::int32_t Login();
  std::int32_t AdminLogin();
  std::int16_t Logout();
  std::int16_t Offhook();
  std::int16_t Onhook();
  std::int16_t Digit(const std::u16string& bstrDigit);
  std::int16_t Hookflush();
  std::int16_t Hold();
  std::int16_t Mute();
  std::int16_t ChangeAgentPassword(const std::u16string& bstrNewPassword);
  std::int16_t StartRecord();
  std::int16_t CallTransfer(const std::u16string& bstrData, std::int16_t siMode, std::int16_t siHookType);
  std::int16_t MakeCall(const std::u16string& bstrDigit, std::int16_t siMode, std::int32_t bDoRecord,
                        std::int16_t siOutboundType);
  std::int16_t CallLog(const std::u16string& bstrCustomID, const std::u16string& bstrCustomTypeCode,
                       const std::u16string& bstrConTypeCode, const std::u16string& bstrConDetailCode,
                       const std::u16string& bstrConMemo);
  std::int16_t SetScreenPhoneState(std::int32_t bUse);
  bool GetScreenPhoneState();
  std::int16_t SetAgentState(std::int16_t siState);
  std::int16_t SetCallerID(const std::u16string& bstrCallerID);
  std::int16_t PlaySound(std::int16_t siMode);
  std::u16string ErrorCodeToText(std::int16_t siPosition);

  // ---- event data and login texts (ctrl_event_data.cc) ----
  std::int16_t GetItemCount(std::int16_t siEvent);
  std::int16_t GetFieldLength(std::int16_t siEvent, std::int16_t siField);
  std::u16string GetField(std::int16_t siEvent, std::int16_t siField);
  std::int16_t SetItemCount(std::int16_t siEvent, std::int16_t siCount);
  std::int16_t SetField(std::int16_t siEvent, std::int16_t siField, const std::u16string& bstrTextData);
  std::u16string GetAgentName();
  std::u16string GetGroupID();
  std::u16string GetGroupName();
  std::int16_t GetAgentState();
  std::u16string GetAgentExtentionNo();
  std::u16string GetCallID();
  std::u16string GetLastLoginDate();

  // ---- lists, queue figures, monitoring (ctrl_lists.cc) ----
  std::int16_t AgentListRequest(const std::u16string& bstrGroupID);
  std::int16_t AgentListGetCount();
  std::u16string AgentListGetAgentID(std::int16_t siPosition);
  std::u16string AgentListGetAgentName(std::int16_t siPosition);
  std::u16string AgentListGetGroupID(std::int16_t siPosition);
  std::u16string AgentListGetGroupName(std::int16_t siPosition);
  std::int16_t AgentListGetAgentState(std::int16_t siPosition);
  std::u16string AgentListGetAgentExtentionNo(std::int16_t siPosition);
  std::u16string AgentListGetAssignedAgentSkill(std::int16_t siPosition);
  std::int16_t TransferListRequest();
  std::int16_t TransferListGetCount();
  std::int16_t StartAgentMonitoring(const std::u16string& bstrGroupID, const std::u16string& bstrACDGroupDN);
  std::int16_t StopAgentMonitoring();
  std::int16_t QueueSimpleInfoRequest();
  std::int16_t QueueSimpleInfoGetAgentCount();
  std::int16_t QueueSimpleInfoGetLoginCount();
  std::int16_t QueueSimpleInfoGetReadyCount();
  std::int16_t QueueSimpleInfoGetQueueCount();
  std::int16_t QueueSimpleInfoGetHPriorityCnt();
  std::int16_t QueueSimpleInfoGetTimeLevelCnt(std::int16_t siTimeLevel);
  std::int16_t SetStatusUpdateTimer(std::int16_t siSecond);
  std::u16string GetStatusInfo(const std::u16string& bstrItem);

  // ---- members with fixed answers (ctrl_placeholders.cc) ----
  std::u16string NoText(std::int16_t siPosition);
  std::int16_t NoState(std::int16_t siPosition);
  std::int16_t NotSupported();
  std::int16_t NotSupportedFor(std::int16_t siValue);
  std::int16_t NotSupportedText(const std::u16string& bstrText);
  std::int16_t NotSupportedFlag(std::int32_t bTrueFalse);
  std::u16string EmptyText();

  // ---- the about box (ctrl_class.cc) ----
  void AboutBox();

  WaveResourcePlayer m_sound;
  platform::MessageWindow m_window;
  std::unique_ptr<CCTILogic> m_pCTILogic;
};

// A new control with one reference for the caller (the class factory's create function).
component::Object* NewKavlonClientCtrl();

}  // namespace telvoq
