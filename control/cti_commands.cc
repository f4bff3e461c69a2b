// The call and agent-state commands: one ITXCTI method call each, the server's integer handed
// back as it is. Also the declared operations that are not carried out, and the ring sounds.
#include <cstdio>
#include <cstring>
#include <string>

#include "cti_call.h"
#include "cti_log.h"
#include "cti_logic.h"

namespace {

// Characters a dialled number may be written with that the switch must not receive.
constexpr char kDigitNoise[] = "-/.,!@$%^&()+_=? ";

// Drops every character found in kDigitNoise and keeps the rest in order. A null input gives "".
// Example: "010-1234 5678" becomes "01012345678".
std::string CleanDigits(const char* lpDigits) {
  std::string strOut;
  for (const char* p = lpDigits != nullptr ? lpDigits : ""; *p != '\0'; ++p)
    if (std::strchr(kDigitNoise, *p) == nullptr) strOut += *p;
  return strOut;
}

const char* Text(const char* lp) { return lp != nullptr ? lp : ""; }

// Logs the name with the unsupported-function line and returns KLC_NOT_SUPPORTED.
std::int16_t NotSupported(const char* lpName) {
  ctilog::Line(LOG_TRACE, "%s:: %s", lpName, ctilog::Cp949("지원되지 않는 함수 입니다.").c_str());
  return KLC_NOT_SUPPORTED;
}

}  // namespace

// Sends lpMethod through CallServer with an output list that is freed on return. A result of 1 or
// more logs lpOkLine, anything else logs lpFailLine. The server's integer is returned narrowed to
// 16 bits.
std::int16_t CCTILogic::RunCommand(const char* lpWho, const char* lpMethod, Params* psIn, const char* lpFailLine,
                                   const char* lpOkLine) {
  CTIParams cOut;
  int nResult = CallServer(lpWho, lpMethod, psIn, cOut.get());
  ctilog::Line(LOG_TRACE, "%s", nResult >= 1 ? lpOkLine : lpFailLine);
  // The result line normally takes the held entry line with it; should it not reach the file
  // (its level or outputs changed meanwhile), the entry line must still be there on return.
  liblog::FlushHeldLine();
  return static_cast<std::int16_t>(nResult);
}

std::int16_t CCTILogic::Offhook() {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::Offhook");
  CTIParams cIn;
  std::int16_t siResult = RunCommand("CCTILogic::Offhook", "Answer", cIn.get(), "CCTILogic::Offhook::KLC_RESULT_FAIL",
                                     "CCTILogic::Offhook::CTI_OFFHOOK_RESULT_SUCCESS");
  // After a successful answer, a looping ring is stopped through PlaySound(0), which also clears
  // m_bSoundLoop.
  if (siResult >= 1 && m_bSoundLoop) PlaySound(0);
  return siResult;
}

std::int16_t CCTILogic::Onhook() {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::Onhook");
  CTIParams cIn;
  std::int16_t siResult = RunCommand("CCTILogic::Onhook", "Hangup", cIn.get(), "CCTILogic::Onhook::CTI_ONHOOK_RESULT_FAIL",
                                     "CCTILogic::Onhook::CTI_ONHOOK_RESULT_SUCCESS");
  if (siResult >= 1 && m_bSoundLoop) PlaySound(0);
  return siResult;
}

std::int16_t CCTILogic::Digit(const char* lpDigits) {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::Digit(%s)", Text(lpDigits));
  CTIParams cIn;
  // The digits are cleaned before they are sent, but the entry line logs them as given.
  libRPC_SetParam(cIn.get(), "strDigits", CleanDigits(lpDigits).c_str());
  return RunCommand("CCTILogic::Digit", "PlayDTMF", cIn.get(), "CCTILogic::Digit::CTI_DIGIT_RESULT_FAIL",
                    "CCTILogic::Digit::CTI_DIGIT_RESULT_SUCCESS");
}

std::int16_t CCTILogic::Hookflush() {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::Hookflush");
  CTIParams cIn;
  return RunCommand("CCTILogic::Hookflush", "Hold", cIn.get(), "CCTILogic::Hookflush::CTI_HOOKFLUSH_RESULT_FAIL",
                    "CCTILogic::Hookflush::CTI_HOOKFLUSH_RESULT_SUCCESS");
}

std::int16_t CCTILogic::Hold() {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::Hold");
  CTIParams cIn;
  return RunCommand("CCTILogic::Hold", "Hold", cIn.get(), "CCTILogic::Hold::CTI_HOLD_RESULT_FAIL",
                    "CCTILogic::Hold::CTI_HOLD_RESULT_SUCCESS");
}

std::int16_t CCTILogic::Mute() {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::Mute");
  CTIParams cIn;
  return RunCommand("CCTILogic::Mute", "Mute", cIn.get(), "CCTILogic::Mute::CTI_MUTE_RESULT_FAIL",
                    "CCTILogic::Mute::CTI_MUTE_RESULT_SUCCESS");
}

std::int16_t CCTILogic::CallTransfer(const char* lpData, std::int16_t siMode, std::int16_t siHookType) {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::CallTransfer(%s, %d, %d)", Text(lpData), siMode, siHookType);
  CTIParams cIn;
  libRPC_SetParam(cIn.get(), "strTarget", Text(lpData));
  libRPC_SetParam(cIn.get(), "iMode", static_cast<int>(siMode));
  // siHookType 2 selects ConferenceEx, and any other value selects TransferEx. Both take the same
  // target and mode.
  return RunCommand("CCTILogic::CallTransfer", siHookType == 2 ? "ConferenceEx" : "TransferEx", cIn.get(),
                    "CCTILogic::CallTransfer::CTI_TRANSFER_RESULT_FAIL",
                    "CCTILogic::CallTransfer::CTI_TRANSFER_RESULT_SUCCESS");
}

std::int16_t CCTILogic::MakeCall(const char* lpDigits, std::int16_t siMode, std::int32_t bDoRecord,
                                 std::int16_t siOutboundType) {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::MakeCall(%s, %d, %d, %d)", Text(lpDigits), siMode, bDoRecord, siOutboundType);
  CTIParams cIn;
  libRPC_SetParam(cIn.get(), "strTarget", Text(lpDigits));
  libRPC_SetParam(cIn.get(), "iMode", static_cast<int>(siMode));
  libRPC_SetParam(cIn.get(), "iDoRecord", static_cast<int>(bDoRecord));
  libRPC_SetParam(cIn.get(), "iOutboundType", static_cast<int>(siOutboundType));
  return RunCommand("CCTILogic::MakeCall", "MakeCallEx", cIn.get(), "CCTILogic::MakeCall::CTI_MAKECALL_RESULT_FAIL",
                    "CCTILogic::MakeCall::CTI_MAKECALL_RESULT_SUCCESS");
}

std::int16_t CCTILogic::SetCallerID(const char* lpCallerID) {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::SetCallerID(%s)", Text(lpCallerID));
  CTIParams cIn;
  libRPC_SetParam(cIn.get(), "strCallerID", Text(lpCallerID));
  return RunCommand("CCTILogic::SetCallerID", "SetCallerID", cIn.get(),
                    "CCTILogic::SetCallerID::CTI_SETCALLERID_RESULT_FAIL",
                    "CCTILogic::SetCallerID::CTI_SETCALLERID_RESULT_SUCCESS");
}

std::int16_t CCTILogic::SetAgentState(std::int16_t siState) {
  ctilog::EntryLine(LOG_TRACE, "CCTILogic::SetAgentState(%d)", siState);
  char szState[16];
  // The state code travels as decimal text. Sixteen bytes hold any 16-bit value with its sign.
  std::snprintf(szState, sizeof(szState), "%d", siState);
  CTIParams cIn;
  libRPC_SetParam(cIn.get(), "strStateCode", szState);
  return RunCommand("CCTILogic::SetAgentState", "ChangeState", cIn.get(),
                    "CCTILogic::SetAgentState::CTI_TRANSFER_RESULT_FAIL",
                    "CCTILogic::SetAgentState::CTI_TRANSFER_RESULT_SUCCESS");
}

std::int16_t CCTILogic::ChangeAgentPassword(const char* /*lpNewPassword*/) {
  // Only the mask is logged. The new password is never written out.
  ctilog::Line(LOG_TRACE, "CCTILogic::ChangeAgentPassword(%s)", ctilog::kPasswordMask);
  return NotSupported("CCTILogic::ChangeAgentPassword");
}

std::int16_t CCTILogic::StartRecord() {
  ctilog::Line(LOG_TRACE, "CCTILogic::StartRecord");
  return NotSupported("CCTILogic::StartRecord");
}

std::int16_t CCTILogic::SetScreenPhoneState(std::int32_t bUse) {
  ctilog::Line(LOG_TRACE, "CCTILogic::SetScreenPhoneState(%d)", bUse);
  return NotSupported("CCTILogic::SetScreenPhoneState");
}

std::int16_t CCTILogic::CallLog(const char* lpCustomID, const char* lpCustomTypeCode, const char* lpConTypeCode,
                                const char* lpConDetailCode, const char* lpConMemo) {
  // Logs its arguments and returns KLC_NOT_SUPPORTED without the unsupported-function line that
  // NotSupported adds.
  ctilog::Line(LOG_TRACE, "CCTILogic::CallLog(%s, %s, %s, %s, %s)", Text(lpCustomID), Text(lpCustomTypeCode),
               Text(lpConTypeCode), Text(lpConDetailCode), Text(lpConMemo));
  return KLC_NOT_SUPPORTED;
}

// Mode 0 stops the sound and also counts as accepted when there is no sound object. Modes 1 and 2
// start looping resources, and mode 3 plays one once. m_bSoundLoop records whether a loop was
// asked for, and Offhook and Onhook read it. An unknown mode returns KLC_UNKNOWN_SOUND_MODE and
// leaves the flag unchanged.
std::int16_t CCTILogic::PlaySound(std::int16_t siMode) {
  ctilog::Line(LOG_TRACE, "CCTILogic::PlaySound(%d)", siMode);
  bool bAccepted = false;
  switch (siMode) {
    case 0:
      bAccepted = m_pSound == nullptr || m_pSound->StopSound();
      m_bSoundLoop = 0;
      break;
    case 1:
      bAccepted = m_pSound != nullptr && m_pSound->PlaySoundResource(202, true);
      m_bSoundLoop = 1;
      break;
    case 2:
      bAccepted = m_pSound != nullptr && m_pSound->PlaySoundResource(201, true);
      m_bSoundLoop = 1;
      break;
    case 3:
      bAccepted = m_pSound != nullptr && m_pSound->PlaySoundResource(203, false);
      m_bSoundLoop = 0;
      break;
    default:
      return KLC_UNKNOWN_SOUND_MODE;
  }
  return bAccepted ? KLC_RESULT_SUCCESS : KLC_NOT_SUPPORTED;
}
