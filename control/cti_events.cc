// Server events: what Callback_EventHandler records and posts, and what the control's window
// procedure makes of the posted messages and of timer 1. Events reach the host only from here,
// that is, from its message loop.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cti_bridge.h"
#include "cti_log.h"
#include "libutil.h"
#include "message_window.h"

namespace {

// Keeps the low 16 bits of n. For example, -1 becomes 0xFFFF and 11 stays 11. This lets a state be
// shifted into lParam's high half without sign bits spilling over.
std::uint32_t LowWord(std::int32_t n) { return static_cast<std::uint16_t>(n); }

// The fields of an item store, split at "~" as libutil_strtok does (empty fields count unless
// they end the text).
std::vector<std::string> SplitStore(const char* lpStore) {
  std::vector<std::string> fields;
  // The store is copied because libutil_strtok writes into the buffer it walks.
  std::string strCopy = lpStore;
  char* lpCursor = nullptr;
  for (char* lpField = libutil_strtok(strCopy.data(), "~", &lpCursor); lpField != nullptr;
       lpField = libutil_strtok(nullptr, "~", &lpCursor))
    fields.emplace_back(lpField);
  return fields;
}

}  // namespace

// Runs inside the session's event callback. It only records data and posts messages, and the host
// hears of them later from WindowProc. Event names not listed here are ignored.
void CCTILogic::OnServerEvent(const char* lpEventName, Params* psParams) {
  std::string strName = lpEventName;
  if (strName == "OnLoginOk") {
    // On a login that follows an earlier one, the agent state last reported is restored before the
    // flags are set again.
    if (m_bReLogin) SetAgentState(static_cast<std::int16_t>(m_nAgentState));
    m_bLogin = m_bReLogin = 1;
    Post(WM_CTI_LOGIN_OK, 0, 0);
  } else if (strName == "OnLoginFail") {
    int nStatus = 0;
    // A missing iErrorCode is logged and reported as code 0.
    int nCode = psParams != nullptr ? libRPC_GetParamInt(psParams, "iErrorCode", &nStatus) : 0;
    if (nStatus != RPC_OK) ctilog::Line(LOG_ERROR, "CCTILogic::OnLoginFail - no iErrorCode, taken as 0");
    m_bLogin = m_bReLogin = 0;
    Post(WM_CTI_LOGIN_FAIL, static_cast<std::uint32_t>(nCode), 0);
  } else if (strName == "OnRing") {
    OnRing(psParams);
  } else if (strName == "OnHangup") {
    Post(WM_CTI_RING_STOP, 0, 0);
  } else if (strName == "OnCTIUserData") {
    // The store is emptied, so item reads for this event find no fields.
    m_szCTIUserData[0] = '\0';
    Post(WM_CTI_IVR_DATA, CTI_EVENT_USER_DATA, 0);
  } else if (strName == "OnCTIUserDataEx") {
    m_szCTIUserDataEx[0] = '\0';
    Post(WM_CTI_IVR_DATA, CTI_EVENT_USER_DATA_EX, 0);
  } else if (strName == "OnEmergencyAlarm" || strName == "OnNormalAlarm") {
    Post(WM_CTI_ALARM, 0, 0);
  } else if (strName == "OnChangeState") {
    OnChangeState(psParams);
  } else if (strName == "OnLocalOffhook") {
    Post(WM_CTI_LOCAL_OFFHOOK, 0, 0);
  } else if (strName == "OnLocalOnhook") {
    Post(WM_CTI_LOCAL_ONHOOK, 0, 0);
  }
}

void CCTILogic::OnRing(Params* psParams) {
  const char* lpCallID = nullptr;
  const char* lpUserData = nullptr;
  const char* lpANI = nullptr;
  const char* lpDNIS = nullptr;
  if (psParams != nullptr) {
    lpCallID = libRPC_GetParamString(psParams, "strCallID", nullptr, nullptr);
    lpUserData = libRPC_GetParamString(psParams, "strUserData", nullptr, nullptr);
    lpANI = libRPC_GetParamString(psParams, "strANI", nullptr, nullptr);
    lpDNIS = libRPC_GetParamString(psParams, "strDNIS", nullptr, nullptr);
  }
  if (lpCallID == nullptr || lpUserData == nullptr)
    ctilog::Line(LOG_ERROR, "CCTILogic::OnRing - missing %s", lpCallID == nullptr ? "strCallID" : "strUserData");
  // Each buffer is cleared before its copy, so a parameter the server left out reads as empty
  // rather than as the previous ring's value.
  m_szRingUserData[0] = '\0';
  m_szCallID[0] = '\0';
  ctilog::CopyCut(m_szCallID, sizeof(m_szCallID), lpCallID);
  libutil_trim(m_szCallID);
  ctilog::CopyCut(m_szRingUserData, sizeof(m_szRingUserData), lpUserData);
  // The numbers are quietly empty when a server leaves them out: their absence is no fault
  // of the ring, and the ring's log lines stay as they are.
  m_szRingANI[0] = '\0';
  m_szRingDNIS[0] = '\0';
  ctilog::CopyCut(m_szRingANI, sizeof(m_szRingANI), lpANI);
  libutil_trim(m_szRingANI);
  ctilog::CopyCut(m_szRingDNIS, sizeof(m_szRingDNIS), lpDNIS);
  libutil_trim(m_szRingDNIS);
  Post(WM_CTI_RING_BEGIN, CTI_EVENT_RING, 0);
}

void CCTILogic::OnChangeState(Params* psParams) {
  const char* lpState = psParams != nullptr ? libRPC_GetParamString(psParams, "strStateCode", nullptr, nullptr) : nullptr;
  if (lpState == nullptr) {
    ctilog::Line(LOG_ERROR, "CCTILogic::OnChangeState - no strStateCode text, event dropped");
    return;
  }
  // strtol reads the leading digits, so a non-numeric code gives 0.
  m_nAgentState = static_cast<std::int32_t>(std::strtol(lpState, nullptr, 10));
  // The state goes into lParam's high 16 bits. For example, state 11 becomes lParam 0x000B0000,
  // which WindowProc splits into siLow 0 and siHigh 11.
  Post(WM_CTI_AGENT_STATE, 0, LowWord(m_nAgentState) << 16);
}

// Returns true for messages it handles. It returns false without acting when there is no control,
// and returns false for size and timer messages even after acting on them.
bool CCTILogic::WindowProc(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) {
  if (m_pCtrl == nullptr) return false;
  const auto siW = static_cast<std::int16_t>(wParam);
  const auto siLow = static_cast<std::int16_t>(lParam & 0xFFFF);
  const auto siHigh = static_cast<std::int16_t>(lParam >> 16);
  switch (uMsg) {
    case platform::WM_SIZE:
      // Only the first WM_SIZE starts timer CTI_TIMER_ID at 1000 ms. OnTimer then switches it to
      // 100 ms.
      if (m_bFirstSize) {
        m_bFirstSize = 0;
        m_bTimerStarted = 1;
        if (m_pCtrl != nullptr) m_pCtrl->SetWindowTimer(CTI_TIMER_ID, 1000);
      }
      return false;
    case platform::WM_TIMER:
      OnTimer(wParam);
      return false;
    case WM_CTI_LOGIN_OK:
      OnEventLoginOk();
      return true;
    case WM_CTI_LOGIN_FAIL:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventLoginFail(%d)", siW);
      m_pCtrl->FireOnLoginFail(siW);
      return true;
    case WM_CTI_RING_BEGIN:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventRingBegin(%d)", siW);
      m_pCtrl->FireRingBegin(siW);
      return true;
    case WM_CTI_RING_STOP:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventRingStop");
      m_pCtrl->FireRingStop();
      return true;
    case WM_CTI_IVR_DATA:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventIVRData(%d)", siW);
      m_pCtrl->FireIVRData(siW);
      return true;
    case WM_CTI_ALARM:
      // The alarm's second value is lParam's low 16 bits. OnServerEvent posts alarms with both
      // values 0.
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventAlarm(%d,%d)", siW, static_cast<std::int16_t>(lParam));
      m_pCtrl->FireQueueAlarm(siW, static_cast<std::int16_t>(lParam));
      return true;
    case WM_CTI_AGENT_STATE:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventAgentState(%d,%d,%d)", siW, siLow, siHigh);
      m_pCtrl->FireAgentState(siW, siLow, siHigh);
      return true;
    case WM_CTI_STATUS_UPDATE:
      m_pCtrl->FireStatusUpdate();
      return true;
    case WM_CTI_REFRESH_COMPONENT:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventRefreshComponent");
      m_pCtrl->FireRefreshComponent();
      return true;
    case WM_CTI_LOCAL_OFFHOOK:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventLocalOffhook");
      m_pCtrl->FireLocalOffhook();
      return true;
    case WM_CTI_LOCAL_ONHOOK:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventLocalOnhook");
      m_pCtrl->FireLocalOnhook();
      return true;
    case WM_CTI_AGENT_MONITORING:
      OnEventAgentMonitoringData();
      return true;
    case WM_CTI_LOGIN_RETRY:
      ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventLoginRetry");
      Login(false);
      return true;
    case WM_CTI_SESSION_INPUT:
    case WM_CTI_SESSION_MORE:
      OnSessionInput(uMsg, wParam);
      return true;
    default:
      return false;
  }
}

void CCTILogic::OnEventLoginOk() {
  ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventLoginOk");
  m_pCtrl->FireOnLoginOk();
}

void CCTILogic::OnEventAgentMonitoringData() {
  ctilog::Line(LOG_TRACE, "CKavlonClientCtrl::OnEventAgentMonitoringData");
  // A handler may call back into the control, or destroy it: fire from a copy, and stop when
  // this object is gone.
  const cti::MonitorList records = m_pMonitorList;
  std::weak_ptr<int> alive = m_pAlive;
  CTIOwner* pCtrl = m_pCtrl;
  for (const auto& r : records) {
    // Checked before every record, because any handler may destroy this object.
    if (alive.expired()) return;
    pCtrl->FireOnAgentMonitoringData(cti::GetText(r.szAgentID, sizeof(r.szAgentID)).c_str(),
                                     cti::GetText(r.szExtension, sizeof(r.szExtension)).c_str(),
                                     static_cast<std::int16_t>(cti::GetLE32(r.acCurrentState)),
                                     cti::GetLE32(r.acStateKeepTime));
  }
}

void CCTILogic::OnTimer(std::uint32_t uId) {
  // On the first tick after the timer starts, the interval drops to 100 ms and the initialize
  // event fires once. If a handler destroys this object, the method returns at once.
  if (m_bTimerStarted && m_bFirstTick) {
    m_bFirstTick = 0;
    m_pCtrl->KillWindowTimer(CTI_TIMER_ID);
    m_pCtrl->SetWindowTimer(CTI_TIMER_ID, 100);
    std::weak_ptr<int> alive = m_pAlive;
    m_pCtrl->FireOnInitializeEvent();
    if (alive.expired()) return;
  }
  // Only the CTI timer pumps the session.
  if (uId != CTI_TIMER_ID) return;
  CTIClient_Dispatch(this);
  WatchSession();
  if (!m_bLogin) return;
  // The ticks are 100 ms apart, so an interval of n triggers every 10 * n ticks, that is, every n
  // seconds. For example, an interval of 3 queries the queue every 30 ticks.
  if (m_bStatusUpdate && ++m_nStatusTick >= 10 * m_nStatusUpdateInterval) {
    m_nStatusTick = 0;
    GetQueueInfo();
  }
  if (m_bMonitoring && ++m_nMonitorTick >= 10 * m_nMonitorInterval) {
    m_nMonitorTick = 0;
    GetAgentMonitoringData();
  }
}

// ---- item stores ----

const char* CCTILogic::StoreOf(int nEvent) const {
  // Maps an event number to the buffer its fields were stored in. Any other number gives nullptr,
  // which makes the item readers return 0 or empty.
  switch (nEvent) {
    case CTI_EVENT_RING:
      return m_szRingUserData;
    case CTI_EVENT_USER_DATA:
      return m_szCTIUserData;
    case CTI_EVENT_USER_DATA_EX:
      return m_szCTIUserDataEx;
    default:
      return nullptr;
  }
}

std::string CCTILogic::GetCallID() const { return m_szCallID; }

// Counts the fields of the event's store, narrowed to 16 bits.
std::int16_t CCTILogic::GetItemCount(std::int16_t siEvent) const {
  ctilog::Line(LOG_TRACE, "CCTILogic::GetItemCount(%d)", siEvent);
  const char* lpStore = StoreOf(siEvent);
  return lpStore != nullptr ? static_cast<std::int16_t>(SplitStore(lpStore).size()) : 0;
}

// Fields are numbered from 1. Field 0, a negative number or one past the count gives "". Example:
// store "A~B~C", field 2 gives "B" and field 4 gives "".
std::string CCTILogic::GetField(std::int16_t siEvent, std::int16_t siField) const {
  ctilog::Line(LOG_TRACE, "CCTILogic::GetField(%d, %d)", siEvent, siField);
  const char* lpStore = StoreOf(siEvent);
  if (lpStore == nullptr || siField < 1) return std::string();
  std::vector<std::string> fields = SplitStore(lpStore);
  return static_cast<std::size_t>(siField) <= fields.size() ? fields[static_cast<std::size_t>(siField) - 1]
                                                            : std::string();
}

// Returns the field's length in bytes, narrowed to 16 bits, and 0 wherever GetField would return
// "".
std::int16_t CCTILogic::GetFieldLength(std::int16_t siEvent, std::int16_t siField) const {
  ctilog::Line(LOG_TRACE, "CCTILogic::GetFieldLength(%d, %d)", siEvent, siField);
  const char* lpStore = StoreOf(siEvent);
  if (lpStore == nullptr || siField < 1) return 0;
  std::vector<std::string> fields = SplitStore(lpStore);
  return static_cast<std::size_t>(siField) <= fields.size()
             ? static_cast<std::int16_t>(fields[static_cast<std::size_t>(siField) - 1].size())
             : 0;
}

// Item stores are read-only here: both setters log their arguments and return KLC_NOT_SUPPORTED.
std::int16_t CCTILogic::SetItemCount(std::int16_t siEvent, std::int16_t siCount) {
  ctilog::Line(LOG_TRACE, "CCTILogic::SetItemCount(%d, %d)", siEvent, siCount);
  return KLC_NOT_SUPPORTED;
}

std::int16_t CCTILogic::SetField(std::int16_t siEvent, std::int16_t siField, const char* lpText) {
  ctilog::Line(LOG_TRACE, "CCTILogic::SetField(%d, %d, %s)", siEvent, siField, lpText != nullptr ? lpText : "");
  return KLC_NOT_SUPPORTED;
}
