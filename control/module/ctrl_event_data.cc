// What the last events and the last login left behind: the item stores, the call ID, the
// agent state and the login texts, read (and, as far as allowed, written) by the host.
#include "ctrl_class.h"
#include "ctrl_text.h"

namespace telvoq {

std::int16_t CKavlonClientCtrl::GetItemCount(std::int16_t siEvent) { return m_pCTILogic->GetItemCount(siEvent); }

std::int16_t CKavlonClientCtrl::GetFieldLength(std::int16_t siEvent, std::int16_t siField) {
  return m_pCTILogic->GetFieldLength(siEvent, siField);
}

std::u16string CKavlonClientCtrl::GetField(std::int16_t siEvent, std::int16_t siField) {
  return FromCp949(m_pCTILogic->GetField(siEvent, siField));
}

std::int16_t CKavlonClientCtrl::SetItemCount(std::int16_t siEvent, std::int16_t siCount) {
  return m_pCTILogic->SetItemCount(siEvent, siCount);
}

std::int16_t CKavlonClientCtrl::SetField(std::int16_t siEvent, std::int16_t siField,
                                         const std::u16string& bstrTextData) {
  return m_pCTILogic->SetField(siEvent, siField, ToCp949(bstrTextData).c_str());
}

std::u16string CKavlonClientCtrl::GetAgentName() { return FromCp949(m_pCTILogic->GetAgentName()); }

std::u16string CKavlonClientCtrl::GetGroupID() { return FromCp949(m_pCTILogic->GetGroupID()); }

std::u16string CKavlonClientCtrl::GetGroupName() { return FromCp949(m_pCTILogic->GetGroupName()); }

std::int16_t CKavlonClientCtrl::GetAgentState() { return m_pCTILogic->GetAgentState(); }

std::u16string CKavlonClientCtrl::GetAgentExtentionNo() { return FromCp949(m_pCTILogic->GetAgentExtentionNo()); }

std::u16string CKavlonClientCtrl::GetCallID() { return FromCp949(m_pCTILogic->GetCallID()); }

std::u16string CKavlonClientCtrl::GetLastLoginDate() { return FromCp949(m_pCTILogic->GetLastLoginDate()); }

}  // namespace telvoq
