// Login, administrator login and logout of CCTILogic, and the one method call every server
// request goes through.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cti_bridge.h"
#include "cti_call.h"
#include "cti_log.h"
#include "libutil.h"

namespace {

constexpr std::size_t kAddressChecked = 63;

bool SystemIDValid(std::int16_t si) { return si >= 0 && si <= 99; }

// Every "."-separated piece of the first 63 characters must read as 0..255; a host name or an
// empty text passes, since pieces without digits read as 0.
bool AddressValid(const std::string& strAddress) {
  // The text is cut to 63 characters, so a piece past that point is never checked.
  char szCopy[kAddressChecked + 1];
  ctilog::CopyCut(szCopy, sizeof(szCopy), strAddress.c_str());
  char* lpCursor = nullptr;
  for (char* lpPiece = libutil_strtok(szCopy, ".", &lpCursor); lpPiece != nullptr;
       lpPiece = libutil_strtok(nullptr, ".", &lpCursor)) {
    long lValue = std::strtol(lpPiece, nullptr, 10);
    if (lValue < 0 || lValue > 255) return false;
  }
  return true;
}

int Refuse(int nCode, const char* lpName) {
  ctilog::Line(LOG_TRACE, "CCTILogic::Login - %s", lpName);
  return nCode;
}

}  // namespace

// Checks run in a fixed order and the first failure is the answer: a server ID of 100 gives
// KLC_INVALID_SYSTEM_ID whatever the later settings hold. Zero means every check passed.
int CCTILogic::CheckSettings() const {
  if (!SystemIDValid(m_siServerSystemID)) return Refuse(KLC_INVALID_SYSTEM_ID, "KLC_INVALID_SYSTEM_ID");
  if (!SystemIDValid(m_siMasterServerSystemID))
    return Refuse(KLC_INVALID_MASTER_SYSTEM_ID, "KLC_INVALID_MASTER_SYSTEM_ID");
  if (!SystemIDValid(m_siSubServerSystemID)) return Refuse(KLC_INVALID_SUB_SYSTEM_ID, "KLC_INVALID_SUB_SYSTEM_ID");
  if (!AddressValid(m_strServerIP)) return Refuse(KLC_INVALID_SERVER_IP, "KLC_INVALID_SERVER_IP");
  if (!AddressValid(m_strMasterServerIP)) return Refuse(KLC_INVALID_MASTER_SERVER_IP, "KLC_INVALID_MASTER_SERVER_IP");
  if (!AddressValid(m_strSubServerIP)) return Refuse(KLC_INVALID_SUB_SERVER_IP, "KLC_INVALID_SUB_SERVER_IP");
  // An administrator may log in without an extension, so a negative MSIID is refused only for
  // agents.
  if (!m_bAdmin && m_siMSIID < 0) return Refuse(KLC_INVALID_MSIID, "KLC_INVALID_MSIID");
  return 0;
}

std::int32_t CCTILogic::HostLogin(bool bAdmin) {
  // The flag must be set before Login, which picks AdminLogin or Login from it and skips the MSIID
  // check for administrators.
  m_bAdmin = bAdmin ? 1 : 0;
  std::int32_t nResult = Login(true);
  // Only a result of exactly 1 posts the status update; a failure or any other positive result
  // posts nothing.
  if (nResult == 1) Post(WM_CTI_STATUS_UPDATE, 0, 0);
  return nResult;
}

std::int32_t CCTILogic::Login(bool bForce) {
  ctilog::Line(LOG_TRACE, "CCTILogic::Login");
  int nCheck = CheckSettings();
  if (nCheck != 0) return nCheck;

  // A forced login drops any live connection and connects afresh; an unforced one reuses a
  // connection that is still up.
  if (bForce && CTIClient_IsConnected(this)) CTIClient_Close(this);
  if (bForce || !CTIClient_IsConnected(this)) {
    if (CTIClient_Connect(this, m_strServerIP.c_str(), m_lServerPort) < 0)
      return Refuse(KLC_CONNECT_TO_SERVER_FAIL, "KLC_CONNECT_TO_SERVER_FAIL");
  }

  char szExtension[16] = "";
  // A negative MSIID leaves the extension empty; MSIID 305 is sent as "305".
  if (m_siMSIID >= 0) std::snprintf(szExtension, sizeof(szExtension), "%d", m_siMSIID);
  CTIParams cIn;
  CTIParams cOut;
  libRPC_SetParam(cIn.get(), "strID", m_strAgentID.c_str());
  libRPC_SetParam(cIn.get(), "strPassword", m_strAgentPassword.c_str());
  libRPC_SetParam(cIn.get(), "strExtension", szExtension);
  int nResult = CallServer("CCTILogic::Login", m_bAdmin ? "AdminLogin" : "Login", cIn.get(), cOut.get());

  // Cleared before the texts are read, so a failed login leaves no texts of an earlier one behind.
  m_strAgentName.clear();
  m_strGroupID.clear();
  m_strGroupName.clear();
  m_strLastLoginTime.clear();
  if (m_psIFSession != nullptr && nResult > 0) ReadLoginTexts();

  // A negative result closes the connection and clears both login flags; zero or any positive
  // result sets both.
  if (nResult < 0) {
    CTIClient_Close(this);
    m_bLogin = m_bReLogin = 0;
  } else {
    m_bLogin = m_bReLogin = 1;
  }
  return nResult;
}

void CCTILogic::ReadLoginTexts() {
  m_strAgentName = ReadTextProperty("SATTR_AGENT_NAME");
  m_strGroupID = ReadTextProperty("SATTR_GROUP_ID");
  m_strGroupName = ReadTextProperty("SATTR_GROUP_NAME");
  m_strLastLoginTime = ReadTextProperty("SATTR_LAST_LOGIN_TIME");
}

std::string CCTILogic::ReadTextProperty(const char* lpName) {
  if (m_psIFSession == nullptr) return std::string();
  CTIData cValue;
  libRPC_GetProperty(m_psIFSession, lpName, cValue.get());
  int nLength = 0;
  const char* lpText = libRPC_GetDataString(cValue.get(), &nLength, nullptr);
  if (lpText == nullptr) return std::string();
  // The text ends at its first zero byte or after nLength bytes, whichever comes first; a missing
  // text gives an empty string.
  return std::string(lpText, strnlen(lpText, static_cast<std::size_t>(nLength)));
}

// Closes the connection whatever its state and always answers 1.
std::int16_t CCTILogic::Logout() {
  ctilog::Line(LOG_TRACE, "CCTILogic::Logout");
  CTIClient_Close(this);
  return 1;
}

// Answers zero without a session or when the reply's type is not integer, none or void, and
// otherwise the reply's integer; lpWho only labels the log line.
int CCTILogic::CallServer(const char* lpWho, const char* lpMethod, Params* psIn, Params* psOut) {
  if (m_psIFSession == nullptr) return 0;
  CTIData cReturn;
  libRPC_CallMethod(m_psIFSession, lpMethod, cReturn.get(), psIn, psOut);
  Data* psReturn = cReturn.get();
  if (psReturn->nType != RPC_TYPE_INT && psReturn->nType != RPC_TYPE_NONE && psReturn->nType != RPC_TYPE_VOID) {
    ctilog::Line(LOG_ERROR, "%s::%s - reply of type %d dropped", lpWho, lpMethod, psReturn->nType);
    return 0;
  }
  return libRPC_GetDataInt(psReturn, nullptr);
}

// A message is dropped, with an error line, when there is no owner or its window refuses to queue
// it.
void CCTILogic::Post(std::uint32_t uMsg, std::uint32_t wParam, std::uint32_t lParam) {
  if (m_pCtrl == nullptr || !m_pCtrl->PostToWindow(uMsg, wParam, lParam))
    ctilog::Line(LOG_ERROR, "CCTILogic::Post(0x%04X) - no window, message dropped", uMsg);
}
