// The agent list, the (always empty) transfer list, the queue figures, the periodic queue
// query, monitoring and the status texts, all answered by CCTILogic.
#include "ctrl_class.h"
#include "ctrl_text.h"

namespace telvoq {

std::int16_t CKavlonClientCtrl::AgentListRequest(const std::u16string& bstrGroupID) {
  return m_pCTILogic->AgentList_Request(ToCp949(bstrGroupID).c_str());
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

std::int16_t CKavlonClientCtrl::StartAgentMonitoring(const std::u16string& bstrGroupID,
                                                     const std::u16string& bstrACDGroupDN) {
  return m_pCTILogic->StartAgentMonitoring(ToCp949(bstrGroupID).c_str(), ToCp949(bstrACDGroupDN).c_str());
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

std::u16string CKavlonClientCtrl::GetStatusInfo(const std::u16string& bstrItem) {
  return FromCp949(m_pCTILogic->GetStatusInfo(ToCp949(bstrItem).c_str()));
}

}  // namespace telvoq
