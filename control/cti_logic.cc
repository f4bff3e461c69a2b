// CCTILogic's life and its property setters.
#include "cti_logic.h"

#include "cti_bridge.h"
#include "cti_log.h"

namespace {
constexpr char kDots[] = "....................................................................................";
// The assertion pins the dot run at 84 characters, so the start and end banners keep the same
// length.
static_assert(sizeof(kDots) == 84 + 1);
}  // namespace

CCTILogic::CCTILogic(CTIOwner* pCtrl) : m_pCtrl(pCtrl) {
  // The banner is logged before CTIClient_Initial; the result of that call is not checked.
  ctilog::Line(LOG_INFO, "Telvoq OCX Component Logging Start%s", kDots);
  ctilog::Line(LOG_INFO, "Telvoq OCX Component - CCTILogic Created !!!");
  CTIClient_Initial(this);
}

CCTILogic::~CCTILogic() {
  // The session is logged out before CTIClient_Destroy, and the end banner is the last line this
  // object writes.
  Logout();
  CTIClient_Destroy(this);
  ctilog::Line(LOG_INFO, "Telvoq OCX Component - CCTILogic Destoryed !!!");
  ctilog::Line(LOG_INFO, "Telvoq OCX Component Logging End%s", kDots);
}

void CCTILogic::SetServerSystemID(std::int16_t si) {
  // Unlike the sub-server setter, this one logs no value.
  m_siServerSystemID = si;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetServerSystemID");
}

void CCTILogic::SetMasterServerSystemID(std::int16_t si) {
  m_siMasterServerSystemID = si;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetMasterServerSystemID");
}

void CCTILogic::SetSubServerSystemID(std::int16_t si) {
  m_siSubServerSystemID = si;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetSubServerSystemID(%d)", si);
}

void CCTILogic::SetServerIP(const char* lpIP) {
  // A null argument stores the empty text; the stored value is what gets logged.
  m_strServerIP = lpIP != nullptr ? lpIP : "";
  ctilog::Line(LOG_TRACE, "CCTILogic::SetServerIP(%s)", m_strServerIP.c_str());
}

void CCTILogic::SetMasterServerIP(const char* lpIP) {
  m_strMasterServerIP = lpIP != nullptr ? lpIP : "";
  ctilog::Line(LOG_TRACE, "CCTILogic::SetMasterServerIP(%s)", m_strMasterServerIP.c_str());
}

void CCTILogic::SetSubServerIP(const char* lpIP) {
  m_strSubServerIP = lpIP != nullptr ? lpIP : "";
  ctilog::Line(LOG_TRACE, "CCTILogic::SetSubServerIP(%s)", m_strSubServerIP.c_str());
}

void CCTILogic::SetServerPort(std::int32_t l) {
  // The 32-bit port is logged with %d.
  m_lServerPort = l;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetServerPort(%d)", l);
}

void CCTILogic::SetMasterServerPort(std::int32_t l) {
  m_lMasterServerPort = l;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetMasterServerPort(%d)", l);
}

void CCTILogic::SetSubServerPort(std::int32_t l) {
  m_lSubServerPort = l;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetSubServerPort(%d)", l);
}

void CCTILogic::SetMSIID(std::int16_t si) {
  m_siMSIID = si;
  ctilog::Line(LOG_TRACE, "CCTILogic::SetMSIID(%d)", si);
}

void CCTILogic::SetAgentID(const char* lpID) {
  m_strAgentID = lpID != nullptr ? lpID : "";
  ctilog::Line(LOG_TRACE, "CCTILogic::SetAgentID(%s)", m_strAgentID.c_str());
}

void CCTILogic::SetAgentPassword(const char* lpPassword) {
  m_strAgentPassword = lpPassword != nullptr ? lpPassword : "";
  // The log always shows the same mask, whatever the password's length.
  ctilog::Line(LOG_TRACE, "CCTILogic::SetAgentPassword(%s)", ctilog::kPasswordMask);
}

void CCTILogic::SetLogPath(const char* lpPath) {
  m_strLogPath = lpPath != nullptr ? lpPath : "";
  ctilog::Line(LOG_TRACE, "CCTILogic::SetLogPath(%s)", m_strLogPath.c_str());
}
