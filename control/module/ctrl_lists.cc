// The agent list, the (always empty) transfer list, the queue figures, the periodic queue
// query, monitoring and the status texts, all answered by CCTILogic.
#include "ctrl_class.h"
#include "ctrl_text.h"

namespace telvoq {

// A group ID without a CP949 form asks for nothing: 0, as a request that reached no server,
// and the list is emptied as every request that fails leaves it, so a host that reads on
// never takes the previous group's agents for the answer.
std::int16_t CKavlonClientCtrl::AgentListRequest(const std::u16string& bstrGroupID) {
  std::string strGroupID;
  if (!TextIn("AgentListRequest", "bstrGroupID", bstrGroupID, &strGroupID)) {
    m_pCTILogic->AgentList_Clear();
    return 0;
  }
  return m_pCTILogic->AgentList_Request(strGroupID.c_str());
}

std::int16_t CKavlonClientCtrl::AgentListGetCount() { return m_pCTILogic->AgentListGetCount(); }

std::u16string CKavlonClientCtrl::AgentListGetAgentID(std::int16_t siPosition) {
  return FromCp949(m_pCTILogic->AgentListGetAgentID(siPosition));
}

std::u16string CKavlonClientCtrl::AgentListGetAgentName(std::int16_t siPosition) {
  return FromCp949(m_pCTILogic->AgentListGetAgentName(siPosition));
}

std::u16string CKavlonClientCtrl::AgentListGetGroupID(std::int16_t siPosition) {
  return FromCp949(m_pCTILogic->AgentListGetGroupID(siPosition));
}

std::u16string CKavlonClientCtrl::AgentListGetGroupName(std::int16_t siPosition) {
  return FromCp949(m_pCTILogic->AgentListGetGroupName(siPosition));
}

std::int16_t CKavlonClientCtrl::AgentListGetAgentState(std::int16_t siPosition) {
  return m_pCTILogic->AgentListGetAgentState(siPosition);
}

std::u16string CKavlonClientCtrl::AgentListGetAgentExtentionNo(std::int16_t siPosition) {
  return FromCp949(m_pCTILogic->AgentListGetAgentExtentionNo(siPosition));
}

std::u16string CKavlonClientCtrl::AgentListGetAssignedAgentSkill(std::int16_t siPosition) {
  return FromCp949(m_pCTILogic->AgentListGetAssignedAgentSkill(siPosition));
}

std::int16_t CKavlonClientCtrl::TransferListRequest() { return m_pCTILogic->TransferList_Request(); }

std::int16_t CKavlonClientCtrl::TransferListGetCount() { return m_pCTILogic->TransferListGetCount(); }

// Texts without a CP949 form would be sent with every monitoring query; refused, monitoring
// stays as it was and the host gets -99, whose text asks it to try again.
std::int16_t CKavlonClientCtrl::StartAgentMonitoring(const std::u16string& bstrGroupID,
                                                     const std::u16string& bstrACDGroupDN) {
  std::string strGroupID;
  std::string strACDGroupDN;
  if (!TextIn("StartAgentMonitoring", "bstrGroupID", bstrGroupID, &strGroupID) ||
      !TextIn("StartAgentMonitoring", "bstrACDGroupDN", bstrACDGroupDN, &strACDGroupDN))
    return KLC_NOT_SUPPORTED;
  return m_pCTILogic->StartAgentMonitoring(strGroupID.c_str(), strACDGroupDN.c_str());
}

std::int16_t CKavlonClientCtrl::StopAgentMonitoring() { return m_pCTILogic->StopAgentMonitoring(); }

std::int16_t CKavlonClientCtrl::QueueSimpleInfoRequest() { return m_pCTILogic->QueueSimpleInfo_Request(); }

std::int16_t CKavlonClientCtrl::QueueSimpleInfoGetAgentCount() { return m_pCTILogic->QueueSimpleInfoGetAgentCount(); }

std::int16_t CKavlonClientCtrl::QueueSimpleInfoGetLoginCount() { return m_pCTILogic->QueueSimpleInfoGetLoginCount(); }

std::int16_t CKavlonClientCtrl::QueueSimpleInfoGetReadyCount() { return m_pCTILogic->QueueSimpleInfoGetReadyCount(); }

std::int16_t CKavlonClientCtrl::QueueSimpleInfoGetQueueCount() { return m_pCTILogic->QueueSimpleInfoGetQueueCount(); }

std::int16_t CKavlonClientCtrl::QueueSimpleInfoGetHPriorityCnt() {
  return m_pCTILogic->QueueSimpleInfoGetHPriorityCnt();
}

std::int16_t CKavlonClientCtrl::QueueSimpleInfoGetTimeLevelCnt(std::int16_t siTimeLevel) {
  return m_pCTILogic->QueueSimpleInfoGetTimeLevelCnt(siTimeLevel);
}

std::int16_t CKavlonClientCtrl::SetStatusUpdateTimer(std::int16_t siSecond) {
  return m_pCTILogic->SetStatusUpdateTimer(siSecond);
}

// An item without a CP949 form is no item: the error text any unknown item gets.
std::u16string CKavlonClientCtrl::GetStatusInfo(const std::u16string& bstrItem) {
  std::string strItem;
  if (!TextIn("GetStatusInfo", "bstrItem", bstrItem, &strItem)) return FromCp949(CCTILogic::StatusItemErrorText());
  return FromCp949(m_pCTILogic->GetStatusInfo(strItem.c_str()));
}

}  // namespace telvoq
