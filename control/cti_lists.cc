// Agent lists, queue figures, monitoring and the status texts. The server's answers are read
// by cti_replies.h: only whole records that the variant really holds are taken, however many
// the answer claims.
#include <cstdio>

#include "cti_call.h"
#include "cti_log.h"
#include "cti_logic.h"
#include "cti_replies.h"
#include "clock.h"

// ---- agent list ----

std::int16_t CCTILogic::AgentList_Request(const char* lpGroupID) {
  // The list is emptied before the call, so a failed or refused request leaves an empty list
  // rather than the previous one.
  ctilog::Line(LOG_TRACE, "CCTILogic::AgentList_Request(%s)", lpGroupID != nullptr ? lpGroupID : "");
  AgentList_Clear();
  CTIParams cIn;
  CTIParams cOut;
  libRPC_SetParam(cIn.get(), "strGroupID", lpGroupID != nullptr ? lpGroupID : "");
  libRPC_SetParam(cIn.get(), "strACDGroupDN", "");
  libRPC_SetParam(cIn.get(), "iIsLogined", 0);
  // CallServer answers the server's integer, or 0 when none came back; only a positive answer
  // counts as success.
  int nResult = CallServer("CCTILogic::AgentList_Request", "GetAgentList", cIn.get(), cOut.get());
  if (nResult > 0) {
    m_pAgentList = cti::ReadAgentList("CCTILogic::AgentList_Request", cOut.get());
    // The count is taken from the records actually read, not from any figure the answer claims.
    m_nAgentList = static_cast<int>(m_pAgentList.size());
  }
  ctilog::Line(LOG_TRACE, nResult < 1 ? "CCTILogic::AgentList_Request::CTI_AGENT_LIST_RESULT_FAIL"
                                      : "CCTILogic::AgentList_Request::CTI_AGENT_LIST_RESULT_SUCCESS");
  // Only the low 16 bits of the server's integer are returned.
  return static_cast<std::int16_t>(nResult);
}

void CCTILogic::AgentList_Clear() {
  m_pAgentList.clear();
  m_nAgentList = 0;
}

// Positions are 1-based: position 3 reads record index 2, and 0 or anything past the count gives
// the empty text. The field starts nOffset bytes into the record and is read by cti::GetText with
// 64 as its limit.
std::string CCTILogic::AgentText(std::int16_t siPosition, std::size_t nOffset) const {
  if (siPosition < 1 || siPosition > m_nAgentList) return std::string();
  const auto* lpRecord = reinterpret_cast<const char*>(&m_pAgentList[static_cast<std::size_t>(siPosition) - 1]);
  return cti::GetText(lpRecord + nOffset, 64);
}

std::string CCTILogic::AgentListGetAgentID(std::int16_t si) const {
  return AgentText(si, offsetof(cti::S_AGENT_INFO_V1, szAgentID));
}
std::string CCTILogic::AgentListGetAgentName(std::int16_t si) const {
  return AgentText(si, offsetof(cti::S_AGENT_INFO_V1, szAgentName));
}
std::string CCTILogic::AgentListGetGroupID(std::int16_t si) const {
  return AgentText(si, offsetof(cti::S_AGENT_INFO_V1, szGroupID));
}
std::string CCTILogic::AgentListGetGroupName(std::int16_t si) const {
  return AgentText(si, offsetof(cti::S_AGENT_INFO_V1, szGroupName));
}
std::string CCTILogic::AgentListGetAgentExtentionNo(std::int16_t si) const {
  return AgentText(si, offsetof(cti::S_AGENT_INFO_V1, szExtension));
}

std::int16_t CCTILogic::AgentListGetAgentState(std::int16_t siPosition) const {
  // An out-of-range position answers KLC_INVALID_POSITION (-1010) instead of a state.
  if (siPosition < 1 || siPosition > m_nAgentList) return KLC_INVALID_POSITION;
  // The state is taken from the record's acState bytes through cti::GetLE16.
  return cti::GetLE16(m_pAgentList[static_cast<std::size_t>(siPosition) - 1].acState);
}

std::int16_t CCTILogic::TransferList_Request() {
  ctilog::Line(LOG_TRACE, "CCTILogic::TransferList_Request");
  // No request is sent: the transfer list stays empty and the caller gets KLC_NOT_SUPPORTED (-99).
  return KLC_NOT_SUPPORTED;
}

// ---- queue figures ----

std::int16_t CCTILogic::QueueSimpleInfo_Request() {
  CTIData cValue;
  // Without a session the property is not read, and cValue goes to ReadQueueFigures as
  // constructed.
  if (m_psIFSession != nullptr) libRPC_GetProperty(m_psIFSession, "VATTR_QUEUE_SIMPLE_INFO_V1", cValue.get());
  return cti::ReadQueueFigures(cValue.get(), m_sQueueSimpleInfo) ? KLC_RESULT_SUCCESS : KLC_QUEUE_INFO_FAIL;
}

// Each stored figure is 32-bit and is narrowed to 16 bits here.
std::int16_t CCTILogic::Figure(int nIndex) const { return static_cast<std::int16_t>(m_sQueueSimpleInfo[nIndex]); }

std::int16_t CCTILogic::QueueSimpleInfoGetTimeLevelCnt(std::int16_t siTimeLevel) const {
  if (siTimeLevel < 1 || siTimeLevel > 10) return 0;
  // Levels 1 to 10 map onto ten consecutive figures: level 4 reads kQueueTimeLevel1 + 3.
  return Figure(cti::kQueueTimeLevel1 + siTimeLevel - 1);
}

std::int16_t CCTILogic::SetStatusUpdateTimer(std::int16_t siSecond) {
  ctilog::Line(LOG_TRACE, "CCTILogic::SetStatusUpdateTimer(%d)", siSecond);
  // Zero or a negative value turns status updates off.
  if (siSecond <= 0) {
    m_bStatusUpdate = 0;
    m_nStatusUpdateInterval = 0;
  } else {
    m_bStatusUpdate = 1;
    // One second is raised to two: 1 gives 2, while 5 stays 5.
    m_nStatusUpdateInterval = siSecond == 1 ? 2 : siSecond;
  }
  return KLC_RESULT_SUCCESS;
}

std::int16_t CCTILogic::GetQueueInfo() {
  std::int16_t siResult = QueueSimpleInfo_Request();
  // Status listeners are told only when the figures were read; a failure is logged, and the caller
  // still gets success.
  if (siResult == KLC_RESULT_SUCCESS)
    Post(WM_CTI_STATUS_UPDATE, 0, 0);
  else
    ctilog::Line(LOG_ERROR, "%s::QueueSimpleInfo_Request () Result [%d]", "CCTILogic::GetQueueInfo", siResult);
  return KLC_RESULT_SUCCESS;
}

// ---- monitoring ----

std::int16_t CCTILogic::StartAgentMonitoring(const char* lpGroupID, const char* lpACDGroupDN) {
  ctilog::Line(LOG_TRACE, "CCTILogic::StartAgentMonitoring(%s,%s)", lpGroupID != nullptr ? lpGroupID : "",
               lpACDGroupDN != nullptr ? lpACDGroupDN : "");
  m_bMonitoring = 1;
  // Each monitoring start resets the interval to 3.
  m_nMonitorInterval = 3;
  // The group ID and DN are cut to 127 bytes; a null argument stores the empty text.
  ctilog::CopyCut(m_szMonitorGroupID, sizeof(m_szMonitorGroupID), lpGroupID);
  ctilog::CopyCut(m_szMonitorACDGroupDN, sizeof(m_szMonitorACDGroupDN), lpACDGroupDN);
  return KLC_RESULT_SUCCESS;
}

std::int16_t CCTILogic::StopAgentMonitoring() {
  ctilog::Line(LOG_TRACE, "CCTILogic::StopAgentMonitoring");
  m_bMonitoring = 0;
  m_nMonitorInterval = 0;
  // Clearing the first byte empties both texts, so a later GetAgentMonitoringData sends empty
  // keys.
  m_szMonitorGroupID[0] = '\0';
  m_szMonitorACDGroupDN[0] = '\0';
  return KLC_RESULT_SUCCESS;
}

std::int16_t CCTILogic::GetAgentMonitoringData() {
  CTIParams cIn;
  CTIParams cOut;
  libRPC_SetParam(cIn.get(), "strGroupID", m_szMonitorGroupID);
  libRPC_SetParam(cIn.get(), "strACDGroupDN", m_szMonitorACDGroupDN);
  int nResult = CallServer("CCTILogic::GetAgentMonitoringData", "AdminGetAgentStateAll", cIn.get(), cOut.get());
  // On failure the monitoring list is left as it was, and the caller still gets success.
  if (nResult <= 0) {
    ctilog::Line(LOG_ERROR, "%s::GetAgentMonitoringData () Result [%d]", "CCTILogic::GetAgentMonitoringData", nResult);
    return KLC_RESULT_SUCCESS;
  }
  cti::MonitorList fresh =
      cti::ReadMonitorList("CCTILogic::GetAgentMonitoringData", cOut.get(), m_pMonitorList.size());
  // The merge reads the old list, so it must run before the move below replaces it.
  cti::MergeMonitorList(m_pMonitorList, &fresh);
  m_pMonitorList = std::move(fresh);
  m_nMonitorList = static_cast<int>(m_pMonitorList.size());
  // The window is told only after the list and its count agree.
  Post(WM_CTI_AGENT_MONITORING, 0, 0);
  return KLC_RESULT_SUCCESS;
}

// ---- status texts ----

std::string CCTILogic::GetStatusInfo(const char* lpItem) const {
  std::string strItem = lpItem != nullptr ? lpItem : "";
  char szText[64];
  // The first five keys answer stored texts directly; the numeric ones are formatted into szText.
  if (strItem == "GN") return m_strGroupName;
  if (strItem == "AN") return m_strAgentName;
  if (strItem == "LL") return m_strLastLoginTime;
  if (strItem == "ANI") return m_szRingANI;
  if (strItem == "DNIS") return m_szRingDNIS;
  if (strItem == "QN") {
    // Queued calls minus high-priority ones: a queue count of 12 with 3 high-priority gives "9".
    std::snprintf(szText, sizeof(szText), "%d", QueueSimpleInfoGetQueueCount() - QueueSimpleInfoGetHPriorityCnt());
  } else if (strItem == "QE") {
    std::snprintf(szText, sizeof(szText), "%d", QueueSimpleInfoGetHPriorityCnt());
  } else if (strItem == "LA") {
    std::snprintf(szText, sizeof(szText), "%d", QueueSimpleInfoGetLoginCount());
  } else if (strItem == "RA") {
    std::snprintf(szText, sizeof(szText), "%d", QueueSimpleInfoGetReadyCount());
  } else if (strItem == "GT") {
    const struct tm t = platform::LocalNow().tm;
    // tm_year counts from 1900 and tm_mon from 0, giving text such as "2024/01/05 09:03:07".
    std::snprintf(szText, sizeof(szText), "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
  } else if (strItem == "AS") {
    std::snprintf(szText, sizeof(szText), "%d", m_nAgentState);
  } else {
    // An unknown key, or a null item read as the empty key, answers the error text.
    return StatusItemErrorText();
  }
  return szText;
}

// The UTF-8 literal is converted to CP949 on every call.
std::string CCTILogic::StatusItemErrorText() { return ctilog::Cp949("(항목값입력에러)"); }
