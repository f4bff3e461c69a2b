// Login, logout, the call and agent-state commands, sounds and result texts: each hands its
// arguments to CCTILogic in CP949 and returns the logic's answer unchanged.
#include "ctrl_class.h"
#include "ctrl_text.h"

namespace telvoq {

namespace {

// A command whose text has no CP949 form is not sent: it answers as a command that reached no
// server does, rather than dialling or transferring to a number the conversion altered.
constexpr std::int16_t kNotSent = 0;

}  // namespace

// HostLogin(false) is the agent login; AdminLogin below differs only in passing true, and both
// hand the logic's 32-bit result back as is.
std::int32_t CKavlonClientCtrl::Login() { return m_pCTILogic->HostLogin(false); }

std::int32_t CKavlonClientCtrl::AdminLogin() { return m_pCTILogic->HostLogin(true); }

std::int16_t CKavlonClientCtrl::Logout() { return m_pCTILogic->Logout(); }

std::int16_t CKavlonClientCtrl::Offhook() { return m_pCTILogic->Offhook(); }

std::int16_t CKavlonClientCtrl::Onhook() { return m_pCTILogic->Onhook(); }

// TextIn converts the digits to CP949 and fails when they have no CP949 form; then the logic is
// never called and the host gets kNotSent.
std::int16_t CKavlonClientCtrl::Digit(const std::u16string& bstrDigit) {
  std::string strDigit;
  if (!TextIn("Digit", "bstrDigit", bstrDigit, &strDigit)) return kNotSent;
  return m_pCTILogic->Digit(strDigit.c_str());
}

std::int16_t CKavlonClientCtrl::Hookflush() { return m_pCTILogic->Hookflush(); }

std::int16_t CKavlonClientCtrl::Hold() { return m_pCTILogic->Hold(); }

std::int16_t CKavlonClientCtrl::Mute() { return m_pCTILogic->Mute(); }

std::int16_t CKavlonClientCtrl::ChangeAgentPassword(const std::u16string& bstrNewPassword) {
  // Unlike Digit, there is no refusal path here: the password goes through ToCp949 and the
  // converted text always reaches the logic.
  return m_pCTILogic->ChangeAgentPassword(ToCp949(bstrNewPassword).c_str());
}

std::int16_t CKavlonClientCtrl::StartRecord() { return m_pCTILogic->StartRecord(); }

// Only bstrData is checked and converted; siMode and siHookType reach the logic as received.
std::int16_t CKavlonClientCtrl::CallTransfer(const std::u16string& bstrData, std::int16_t siMode,
                                             std::int16_t siHookType) {
  std::string strData;
  if (!TextIn("CallTransfer", "bstrData", bstrData, &strData)) return kNotSent;
  return m_pCTILogic->CallTransfer(strData.c_str(), siMode, siHookType);
}

// A refused number stops the call before anything is dialled; siMode, bDoRecord and siOutboundType
// pass through untouched.
std::int16_t CKavlonClientCtrl::MakeCall(const std::u16string& bstrDigit, std::int16_t siMode, std::int32_t bDoRecord,
                                         std::int16_t siOutboundType) {
  std::string strDigit;
  if (!TextIn("MakeCall", "bstrDigit", bstrDigit, &strDigit)) return kNotSent;
  return m_pCTILogic->MakeCall(strDigit.c_str(), siMode, bDoRecord, siOutboundType);
}

std::int16_t CKavlonClientCtrl::CallLog(const std::u16string& bstrCustomID, const std::u16string& bstrCustomTypeCode,
                                        const std::u16string& bstrConTypeCode, const std::u16string& bstrConDetailCode,
                                        const std::u16string& bstrConMemo) {
  // All five texts go through ToCp949 and none is refused; the temporary strings live until the
  // whole call expression ends, so their c_str pointers stay valid for the duration of CallLog.
  return m_pCTILogic->CallLog(ToCp949(bstrCustomID).c_str(), ToCp949(bstrCustomTypeCode).c_str(),
                              ToCp949(bstrConTypeCode).c_str(), ToCp949(bstrConDetailCode).c_str(),
                              ToCp949(bstrConMemo).c_str());
}

std::int16_t CKavlonClientCtrl::SetScreenPhoneState(std::int32_t bUse) { return m_pCTILogic->SetScreenPhoneState(bUse); }

// Returns bool, the only command in this file that does; the dispatch table exposes it as DISPID
// 88.
bool CKavlonClientCtrl::GetScreenPhoneState() { return m_pCTILogic->GetScreenPhoneState(); }

std::int16_t CKavlonClientCtrl::SetAgentState(std::int16_t siState) { return m_pCTILogic->SetAgentState(siState); }

std::int16_t CKavlonClientCtrl::SetCallerID(const std::u16string& bstrCallerID) {
  std::string strCallerID;
  if (!TextIn("SetCallerID", "bstrCallerID", bstrCallerID, &strCallerID)) return kNotSent;
  return m_pCTILogic->SetCallerID(strCallerID.c_str());
}

std::int16_t CKavlonClientCtrl::PlaySound(std::int16_t siMode) { return m_pCTILogic->PlaySound(siMode); }

// A static of CCTILogic, so it needs no session or login; its CP949 text is turned back into
// UTF-16 for the host.
std::u16string CKavlonClientCtrl::ErrorCodeToText(std::int16_t siPosition) {
  return FromCp949(CCTILogic::ErrorCodeToText(siPosition));
}

}  // namespace telvoq
