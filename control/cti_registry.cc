// The two values the control keeps in the registry, independent of the MSIID and AgentID
// properties. Each access opens (or creates) the key and closes it again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CLibUtil_MyRegistry.h"
#include "cti_log.h"
#include "cti_logic.h"

namespace {

// Every value lives under this key of HKEY_LOCAL_MACHINE.
constexpr char kKey[] = "SoftWare\\KavlonClient";
constexpr int kReadBuffer = 200;
constexpr std::size_t kAgentIDMax = 255;

// A key that cannot be opened or created reads as an empty text; a stored value is read into a
// 200-byte buffer.
std::string ReadValue(const char* lpName) {
  CLibUtil_MyRegistry cKey;
  char szValue[kReadBuffer] = {};
  if (cKey.Create(HKEY_LOCAL_MACHINE, kKey) != 0) return std::string();
  cKey.QueryValue(lpName, szValue, "");
  return szValue;
}

// A key that cannot be opened or created drops the write without a log line.
void WriteValue(const char* lpName, const std::string& strText) {
  CLibUtil_MyRegistry cKey;
  if (cKey.Create(HKEY_LOCAL_MACHINE, kKey) != 0) return;
  cKey.SetValue(lpName, strText.c_str());
}

}  // namespace

// A missing or non-numeric value reads as 0, and the number is narrowed to 16 bits.
std::int16_t CCTILogic::GetMSIID_FromRegistry() const {
  return static_cast<std::int16_t>(std::atoi(ReadValue("MSI_ID").c_str()));
}

void CCTILogic::SetMSIID_ToRegistry(std::int16_t si) {
  ctilog::Line(LOG_TRACE, "CCTILogic::SetMSIID_ToRegistry(%d)", si);
  char szText[16];
  std::snprintf(szText, sizeof(szText), "%d", si);
  WriteValue("MSI_ID", szText);
}

std::string CCTILogic::GetAgentID_FromRegistry() const { return ReadValue("AGENT_ID"); }

// A null ID is stored as an empty text, and a longer ID is cut to its first 255 bytes.
void CCTILogic::SetAgentID_ToRegistry(const char* lpID) {
  std::string strID = lpID != nullptr ? lpID : "";
  ctilog::Line(LOG_TRACE, "CCTILogic::SetAgentID_ToRegistry(%s)", strID.c_str());
  if (strID.size() > kAgentIDMax) strID.resize(kAgentIDMax);
  WriteValue("AGENT_ID", strID);
}
