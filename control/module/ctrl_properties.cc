// The 15 properties: each reads or writes the CCTILogic field (or registry value) behind it,
// texts converted at this boundary. None is saved with the control; every instance starts
// from the logic's defaults. A text without a CP949 form leaves the value as it was: an
// address, an account or a path stored altered would fail later where nobody sees why.
#include "ctrl_class.h"
#include "ctrl_text.h"

namespace telvoq {

// Numeric properties pass straight through to CCTILogic in both directions: no range check, no
// conversion and no log line here, so any int16 the host sends reaches the logic as it is.
std::int16_t CKavlonClientCtrl::GetServerSystemID() const { return m_pCTILogic->GetServerSystemID(); }
void CKavlonClientCtrl::SetServerSystemID(std::int16_t si) { m_pCTILogic->SetServerSystemID(si); }

std::int16_t CKavlonClientCtrl::GetMasterServerSystemID() const { return m_pCTILogic->GetMasterServerSystemID(); }
void CKavlonClientCtrl::SetMasterServerSystemID(std::int16_t si) { m_pCTILogic->SetMasterServerSystemID(si); }

std::int16_t CKavlonClientCtrl::GetSubServerSystemID() const { return m_pCTILogic->GetSubServerSystemID(); }
void CKavlonClientCtrl::SetSubServerSystemID(std::int16_t si) { m_pCTILogic->SetSubServerSystemID(si); }

// Reading never fails: FromCp949 turns each stored byte that starts no CP949 character into U+FFFD
// and still converts the rest, so the host always gets a text back.
std::u16string CKavlonClientCtrl::GetServerIP() const { return FromCp949(m_pCTILogic->GetServerIP()); }
void CKavlonClientCtrl::SetServerIP(const std::u16string& text) {
  std::string strValue;
  // When the host's text has no CP949 form, TextIn logs an ERROR line and returns false. The
  // setter is then skipped, so the logic keeps its previous address rather than an empty or
  // altered one.
  if (TextIn("ServerIP", "the value", text, &strValue)) m_pCTILogic->SetServerIP(strValue.c_str());
}

std::u16string CKavlonClientCtrl::GetMasterServerIP() const { return FromCp949(m_pCTILogic->GetMasterServerIP()); }
void CKavlonClientCtrl::SetMasterServerIP(const std::u16string& text) {
  std::string strValue;
  if (TextIn("MasterServerIP", "the value", text, &strValue)) m_pCTILogic->SetMasterServerIP(strValue.c_str());
}

std::u16string CKavlonClientCtrl::GetSubServerIP() const { return FromCp949(m_pCTILogic->GetSubServerIP()); }
void CKavlonClientCtrl::SetSubServerIP(const std::u16string& text) {
  std::string strValue;
  if (TextIn("SubServerIP", "the value", text, &strValue)) m_pCTILogic->SetSubServerIP(strValue.c_str());
}

// Ports are int32 on both sides, and a value outside 0 to 65535 reaches the logic unchanged.
std::int32_t CKavlonClientCtrl::GetServerPort() const { return m_pCTILogic->GetServerPort(); }
void CKavlonClientCtrl::SetServerPort(std::int32_t l) { m_pCTILogic->SetServerPort(l); }

std::int32_t CKavlonClientCtrl::GetMasterServerPort() const { return m_pCTILogic->GetMasterServerPort(); }
void CKavlonClientCtrl::SetMasterServerPort(std::int32_t l) { m_pCTILogic->SetMasterServerPort(l); }

std::int32_t CKavlonClientCtrl::GetSubServerPort() const { return m_pCTILogic->GetSubServerPort(); }
void CKavlonClientCtrl::SetSubServerPort(std::int32_t l) { m_pCTILogic->SetSubServerPort(l); }

std::int16_t CKavlonClientCtrl::GetMSIID() const { return m_pCTILogic->GetMSIID(); }
void CKavlonClientCtrl::SetMSIID(std::int16_t si) { m_pCTILogic->SetMSIID(si); }

// Unlike MSIID, this pair goes through the logic's registry accessors. A read returns what
// GetMSIID_FromRegistry reports, not the field that SetMSIID last wrote.
std::int16_t CKavlonClientCtrl::GetMSIIDRegistry() const { return m_pCTILogic->GetMSIID_FromRegistry(); }
void CKavlonClientCtrl::SetMSIIDRegistry(std::int16_t si) { m_pCTILogic->SetMSIID_ToRegistry(si); }

std::u16string CKavlonClientCtrl::GetAgentID() const { return FromCp949(m_pCTILogic->GetAgentID()); }
void CKavlonClientCtrl::SetAgentID(const std::u16string& text) {
  std::string strValue;
  if (TextIn("AgentID", "the value", text, &strValue)) m_pCTILogic->SetAgentID(strValue.c_str());
}

std::u16string CKavlonClientCtrl::GetAgentIDRegistry() const {
  return FromCp949(m_pCTILogic->GetAgentID_FromRegistry());
}
// Same pattern as AgentID, but stored through SetAgentID_ToRegistry. The first TextIn argument
// names the property in the ERROR line, so it must match the member's name.
void CKavlonClientCtrl::SetAgentIDRegistry(const std::u16string& text) {
  std::string strValue;
  if (TextIn("AgentIDRegistry", "the value", text, &strValue)) m_pCTILogic->SetAgentID_ToRegistry(strValue.c_str());
}

std::u16string CKavlonClientCtrl::GetAgentPassword() const { return FromCp949(m_pCTILogic->GetAgentPassword()); }
// A refused password is logged only as AgentPassword and "the value"; the text itself never
// reaches the log.
void CKavlonClientCtrl::SetAgentPassword(const std::u16string& text) {
  std::string strValue;
  if (TextIn("AgentPassword", "the value", text, &strValue)) m_pCTILogic->SetAgentPassword(strValue.c_str());
}

std::u16string CKavlonClientCtrl::GetLogPath() const { return FromCp949(m_pCTILogic->GetLogPath()); }
// A path containing a character outside CP949 is refused whole. ToCp949 would instead have stored
// it with '?' in that place.
void CKavlonClientCtrl::SetLogPath(const std::u16string& text) {
  std::string strValue;
  if (TextIn("LogPath", "the value", text, &strValue)) m_pCTILogic->SetLogPath(strValue.c_str());
}

}  // namespace telvoq
