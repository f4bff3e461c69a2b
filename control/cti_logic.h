// CCTILogic: the working half of the control. It holds the connection settings the host sets
// through the control's properties, keeps the RPC session with the CTI server, turns automation
// calls into ITXCTI method calls, turns server events into posted window messages and then,
// from the host's message loop, into automation events, and keeps the agent list, the queue
// figures and the monitoring list.
//
// One instance per control. It owns the parsed interface, the session and the lists; it does
// not own its CTIOwner (the control) or the sound player. Everything runs on the thread of the
// control's window; RPC callbacks run inside libRPC_DispatchEvent on that thread and only
// update fields and post messages. Texts are CP949 throughout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cti_monitor_merge.h"
#include "cti_owner.h"
#include "cti_records.h"
#include "cti_sound.h"

struct IFFormat;
struct IFSession;
struct Params;

// Local result codes of the control.
inline constexpr int KLC_RESULT_SUCCESS = 1;
inline constexpr int KLC_UNKNOWN_SOUND_MODE = -97;
inline constexpr int KLC_NOT_SUPPORTED = -99;
inline constexpr int KLC_INVALID_SYSTEM_ID = -1001;
inline constexpr int KLC_INVALID_MASTER_SYSTEM_ID = -1002;
inline constexpr int KLC_INVALID_SUB_SYSTEM_ID = -1003;
inline constexpr int KLC_INVALID_SERVER_IP = -1004;
inline constexpr int KLC_INVALID_MASTER_SERVER_IP = -1005;
inline constexpr int KLC_INVALID_SUB_SERVER_IP = -1006;
inline constexpr int KLC_INVALID_MSIID = -1007;
inline constexpr int KLC_INVALID_AGENT_ID = -1008;
inline constexpr int KLC_INVALID_POSITION = -1010;
inline constexpr int KLC_CONNECT_TO_SERVER_FAIL = -1031;
inline constexpr int KLC_QUEUE_INFO_FAIL = -1033;

// Messages the control posts to its own window (WM_USER + n).
inline constexpr std::uint32_t WM_CTI_LOGIN_OK = 0x0401;
inline constexpr std::uint32_t WM_CTI_LOGIN_FAIL = 0x0402;
inline constexpr std::uint32_t WM_CTI_RING_BEGIN = 0x0403;
inline constexpr std::uint32_t WM_CTI_RING_STOP = 0x0404;
inline constexpr std::uint32_t WM_CTI_IVR_DATA = 0x0405;
inline constexpr std::uint32_t WM_CTI_ALARM = 0x0406;
inline constexpr std::uint32_t WM_CTI_AGENT_STATE = 0x0407;
inline constexpr std::uint32_t WM_CTI_STATUS_UPDATE = 0x0408;
inline constexpr std::uint32_t WM_CTI_REFRESH_COMPONENT = 0x0409;
inline constexpr std::uint32_t WM_CTI_LOCAL_OFFHOOK = 0x040A;
inline constexpr std::uint32_t WM_CTI_LOCAL_ONHOOK = 0x040B;
inline constexpr std::uint32_t WM_CTI_AGENT_MONITORING = 0x040C;
inline constexpr std::uint32_t WM_CTI_LOGIN_RETRY = 0x0415;
// The session's connection has input (wParam: its descriptor), and its follow-up: one more
// round for what the last one may have left received but not handed on.
inline constexpr std::uint32_t WM_CTI_SESSION_INPUT = 0x0420;
inline constexpr std::uint32_t WM_CTI_SESSION_MORE = 0x0421;

// Event codes that name the item stores.
inline constexpr int CTI_EVENT_RING = 1030;
inline constexpr int CTI_EVENT_USER_DATA = 1130;
inline constexpr int CTI_EVENT_USER_DATA_EX = 1180;

inline constexpr std::uint32_t CTI_TIMER_ID = 1;

class CCTILogic {
 public:
  explicit CCTILogic(CTIOwner* pCtrl);
  ~CCTILogic();
  CCTILogic(const CCTILogic&) = delete;
  CCTILogic& operator=(const CCTILogic&) = delete;

  // ---- properties (setters log at TRACE; getters log nothing) ----
  std::int16_t GetServerSystemID() const { return m_siServerSystemID; }
  void SetServerSystemID(std::int16_t si);
  std::int16_t GetMasterServerSystemID() const { return m_siMasterServerSystemID; }
  void SetMasterServerSystemID(std::int16_t si);
  std::int16_t GetSubServerSystemID() const { return m_siSubServerSystemID; }
  void SetSubServerSystemID(std::int16_t si);
  const std::string& GetServerIP() const { return m_strServerIP; }
  void SetServerIP(const char* lpIP);
  const std::string& GetMasterServerIP() const { return m_strMasterServerIP; }
  void SetMasterServerIP(const char* lpIP);
  const std::string& GetSubServerIP() const { return m_strSubServerIP; }
  void SetSubServerIP(const char* lpIP);
  std::int32_t GetServerPort() const { return m_lServerPort; }
  void SetServerPort(std::int32_t l);
  std::int32_t GetMasterServerPort() const { return m_lMasterServerPort; }
  void SetMasterServerPort(std::int32_t l);
  std::int32_t GetSubServerPort() const { return m_lSubServerPort; }
  void SetSubServerPort(std::int32_t l);
  std::int16_t GetMSIID() const { return m_siMSIID; }
  void SetMSIID(std::int16_t si);
  const std::string& GetAgentID() const { return m_strAgentID; }
  void SetAgentID(const char* lpID);
  const std::string& GetAgentPassword() const { return m_strAgentPassword; }
  void SetAgentPassword(const char* lpPassword);  // the log line shows a mask, never the text
  const std::string& GetLogPath() const { return m_strLogPath; }
  void SetLogPath(const char* lpPath);

  // Registry values "MSI_ID" and "AGENT_ID" under HKEY_LOCAL_MACHINE "SoftWare\KavlonClient".
  std::int16_t GetMSIID_FromRegistry() const;
  void SetMSIID_ToRegistry(std::int16_t si);
  std::string GetAgentID_FromRegistry() const;
  void SetAgentID_ToRegistry(const char* lpID);

  // Texts read after a login.
  const std::string& GetAgentName() const { return m_strAgentName; }
  const std::string& GetGroupID() const { return m_strGroupID; }
  const std::string& GetGroupName() const { return m_strGroupName; }
  const std::string& GetLastLoginDate() const { return m_strLastLoginTime; }
  const std::string& GetAgentExtentionNo() const { return m_strExtension; }

  // ---- session ----
  // The control's Login (bAdmin false) and AdminLogin (true): Login(true), and StatusUpdate
  // posted when the answer is exactly 1.
  std::int32_t HostLogin(bool bAdmin);
  std::int32_t Login(bool bForce);
  std::int16_t Logout();
  bool IsLoggedIn() const { return m_bLogin != 0; }
  bool IsReLogin() const { return m_bReLogin != 0; }
  bool IsAdmin() const { return m_bAdmin != 0; }

  // ---- commands: the server's integer (low 16 bits), 0 when none came back ----
  std::int16_t Offhook();
  std::int16_t Onhook();
  std::int16_t Digit(const char* lpDigits);
  std::int16_t Hookflush();
  std::int16_t Hold();
  std::int16_t Mute();
  std::int16_t CallTransfer(const char* lpData, std::int16_t siMode, std::int16_t siHookType);
  std::int16_t MakeCall(const char* lpDigits, std::int16_t siMode, std::int32_t bDoRecord,
                        std::int16_t siOutboundType);
  std::int16_t SetCallerID(const char* lpCallerID);
  std::int16_t SetAgentState(std::int16_t siState);
  // Declared, not carried out: -99.
  std::int16_t ChangeAgentPassword(const char* lpNewPassword);
  std::int16_t StartRecord();
  std::int16_t SetScreenPhoneState(std::int32_t bUse);
  std::int16_t CallLog(const char* lpCustomID, const char* lpCustomTypeCode, const char* lpConTypeCode,
                       const char* lpConDetailCode, const char* lpConMemo);
  bool GetScreenPhoneState() const { return true; }
  // 1 accepted, -99 refused, -97 unknown mode.
  std::int16_t PlaySound(std::int16_t siMode);
  void SetSoundPlayer(CTISoundPlayer* pPlayer) { m_pSound = pPlayer; }
  bool IsSoundLooping() const { return m_bSoundLoop != 0; }

  // ---- event data ----
  std::string GetCallID() const;
  std::int16_t GetAgentState() const { return static_cast<std::int16_t>(m_nAgentState); }
  std::int16_t GetItemCount(std::int16_t siEvent) const;
  std::string GetField(std::int16_t siEvent, std::int16_t siField) const;
  std::int16_t GetFieldLength(std::int16_t siEvent, std::int16_t siField) const;
  std::int16_t SetItemCount(std::int16_t siEvent, std::int16_t siCount);
  std::int16_t SetField(std::int16_t siEvent, std::int16_t siField, const char* lpText);

  // The control's window procedure hands every message here first. Answers true when the
  // message was one of the control's own (nothing else to do); WM_SIZE and WM_TIMER answer
  // false so the default processing still runs. The owner may be destroyed by a handler of
  // a fired event: nothing of this object is touched after that.
  bool WindowProc(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam);
  // One server event as the RPC library delivers it (Callback_EventHandler).
  void OnServerEvent(const char* lpEventName, Params* psParams);

  // ---- agent list ----
  std::int16_t AgentList_Request(const char* lpGroupID);
  // What a failed request leaves: an empty list.
  void AgentList_Clear();
  std::int16_t AgentListGetCount() const { return static_cast<std::int16_t>(m_nAgentList); }
  std::string AgentListGetAgentID(std::int16_t siPosition) const;
  std::string AgentListGetAgentName(std::int16_t siPosition) const;
  std::string AgentListGetGroupID(std::int16_t siPosition) const;
  std::string AgentListGetGroupName(std::int16_t siPosition) const;
  std::string AgentListGetAgentExtentionNo(std::int16_t siPosition) const;
  std::int16_t AgentListGetAgentState(std::int16_t siPosition) const;
  std::string AgentListGetAssignedAgentSkill(std::int16_t) const { return std::string(); }
  // The transfer list has no source: an empty list.
  std::int16_t TransferList_Request();
  std::int16_t TransferListGetCount() const { return 0; }

  // ---- queue figures ----
  std::int16_t QueueSimpleInfo_Request();
  std::int16_t QueueSimpleInfoGetAgentCount() const { return Figure(cti::kQueueAgentCount); }
  std::int16_t QueueSimpleInfoGetLoginCount() const { return Figure(cti::kQueueLoginCount); }
  std::int16_t QueueSimpleInfoGetReadyCount() const { return Figure(cti::kQueueReadyCount); }
  std::int16_t QueueSimpleInfoGetQueueCount() const { return Figure(cti::kQueueCount); }
  std::int16_t QueueSimpleInfoGetHPriorityCnt() const { return Figure(cti::kQueueHighPriorityCount); }
  std::int16_t QueueSimpleInfoGetTimeLevelCnt(std::int16_t siTimeLevel) const;
  std::int16_t SetStatusUpdateTimer(std::int16_t siSecond);
  std::int16_t GetQueueInfo();

  // ---- monitoring ----
  std::int16_t StartAgentMonitoring(const char* lpGroupID, const char* lpACDGroupDN);
  std::int16_t StopAgentMonitoring();
  std::int16_t GetAgentMonitoringData();
  const cti::MonitorList& GetMonitorList() const { return m_pMonitorList; }

  std::string GetStatusInfo(const char* lpItem) const;
  // "(항목값입력에러)", the answer to an item that is none of the keys.
  static std::string StatusItemErrorText();
  // The CP949 text of a result code.
  static std::string ErrorCodeToText(std::int16_t siCode);

 private:
  friend int CTIClient_Initial(CCTILogic* pLogic);
  friend void CTIClient_Destroy(CCTILogic* pLogic);
  friend int CTIClient_Connect(CCTILogic* pLogic, const char* lpHost, int nPort);
  friend int CTIClient_IsConnected(CCTILogic* pLogic);
  friend void CTIClient_Close(CCTILogic* pLogic);
  friend int CTIClient_Dispatch(CCTILogic* pLogic);
  friend int CTIClient_Descriptor(CCTILogic* pLogic);
  friend int Callback_NewSocketHandler(IFSession* psIFSession, void* psClientInfo, void* pUserData);
  friend int Callback_TermClientHandler(IFSession* psIFSession, void* psClientInfo, void* pUserData);

  // One ITXCTI method call on the current session: the server's integer, 0 when none.
  int CallServer(const char* lpWho, const char* lpMethod, Params* psIn, Params* psOut);
  std::int16_t RunCommand(const char* lpWho, const char* lpMethod, Params* psIn, const char* lpFailLine,
                          const char* lpOkLine);
  int CheckSettings() const;
  void ReadLoginTexts();
  std::string ReadTextProperty(const char* lpName);
  void Post(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam);
  const char* StoreOf(int nEvent) const;
  std::string AgentText(std::int16_t siPosition, std::size_t nOffset) const;
  std::int16_t Figure(int nIndex) const;
  void OnTimer(std::uint32_t uId);
  // Input on the session between ticks (cti_session_input.cc).
  void WatchSession();
  void UnwatchSession();
  void OnSessionInput(std::uint32_t uMsg, std::uint32_t wParam);
  void OnEventLoginOk();
  void OnEventAgentMonitoringData();
  void OnRing(Params* psParams);
  void OnChangeState(Params* psParams);

  CTIOwner* m_pCtrl;
  IFFormat* m_psIFFormat = nullptr;
  IFSession* m_psIFSession = nullptr;
  char m_szCallID[32 + 1] = {};
  char m_szRingUserData[1025 + 1] = {};
  // The caller's number and the number dialled of the last OnRing, for GetStatusInfo.
  char m_szRingANI[32 + 1] = {};
  char m_szRingDNIS[32 + 1] = {};
  char m_szCTIUserData[1025 + 1] = {};
  char m_szCTIUserDataEx[1025 + 1] = {};
  int m_nAgentList = 0;
  int m_nMonitorList = 0;
  std::vector<cti::S_AGENT_INFO_V1> m_pAgentList;
  std::int32_t m_sQueueSimpleInfo[15] = {};
  cti::MonitorList m_pMonitorList;
  int m_bSoundLoop = 0;
  int m_bLogin = 0;
  int m_bReLogin = 0;
  int m_bAdmin = 0;
  int m_bMonitoring = 0;
  int m_nMonitorInterval = 0;
  char m_szMonitorGroupID[127 + 1] = {};
  char m_szMonitorACDGroupDN[127 + 1] = {};
  int m_bStatusUpdate = 0;
  int m_nStatusUpdateInterval = 0;
  std::int32_t m_nAgentState = 0;
  std::int16_t m_siServerSystemID = 1;
  std::int16_t m_siMasterServerSystemID = 1;
  std::int16_t m_siSubServerSystemID = 1;
  std::string m_strServerIP = "127.0.0.1";
  std::string m_strMasterServerIP = "127.0.0.1";
  std::string m_strSubServerIP = "127.0.0.1";
  std::int32_t m_lServerPort = 49700;
  std::int32_t m_lMasterServerPort = 49700;
  std::int32_t m_lSubServerPort = 49700;
  std::int16_t m_siMSIID = -1;
  std::string m_strAgentID;
  std::string m_strAgentPassword;
  std::string m_strLogPath;
  std::string m_strAgentName;
  std::string m_strGroupID;
  std::string m_strGroupName;
  std::string m_strExtension;
  std::string m_strLastLoginTime;

  // Timer 1 of the control's window.
  int m_bTimerStarted = 0;
  int m_bFirstTick = 1;
  int m_bFirstSize = 1;
  int m_nStatusTick = 0;
  int m_nMonitorTick = 0;
  // The connection the window watches for input, -1 for none.
  int m_nWatchedFd = -1;

  CTISoundPlayer* m_pSound = nullptr;
  // Expires when this object goes: lets a loop of fired events stop when a handler destroyed it.
  std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);
};
