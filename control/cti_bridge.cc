// The bridge functions between CCTILogic and libRPC, and the session's socket callbacks.
#include "cti_bridge.h"

#include "cti_log.h"
#include "itxcti_script.h"

// Any existing format is destroyed first, so the old one is not lost when a new one is created.
// Returns libRPC_SetScript's result for kItxctiScript.
int CTIClient_Initial(CCTILogic* pLogic) {
  liblog::Print("::%s", "CTIClient_Initial");
  if (pLogic->m_psIFFormat != nullptr) CTIClient_Destroy(pLogic);
  pLogic->m_psIFFormat = libRPC_CreateIFFormat();
  return libRPC_SetScript(pLogic->m_psIFFormat, kItxctiScript);
}

void CTIClient_Destroy(CCTILogic* pLogic) {
  liblog::Print("::%s", "CTIClient_Destroy");
  if (pLogic->m_psIFFormat != nullptr) libRPC_DestroyIFFormat(pLogic->m_psIFFormat);
  pLogic->m_psIFFormat = nullptr;
}

// Any previous session is closed, and the new one is created on m_psIFFormat, so CTIClient_Initial
// must have run first.
int CTIClient_Connect(CCTILogic* pLogic, const char* lpHost, int nPort) {
  liblog::Print("::%s", "CTIClient_Connect");
  if (pLogic->m_psIFSession != nullptr) CTIClient_Close(pLogic);
  IFSession* psSession = libRPC_CreateSession(pLogic->m_psIFFormat);
  if (psSession == nullptr) return KLC_CONNECT_TO_SERVER_FAIL;
  pLogic->m_psIFSession = psSession;
  // User data and handlers are set before connecting, so callbacks raised during the connect
  // already find this CCTILogic.
  libRPC_SetUserData(psSession, pLogic);
  libRPC_SetSocketHandler(psSession, Callback_NewSocketHandler, Callback_TermClientHandler);
  libRPC_SetEventHandler(psSession, nullptr, Callback_EventHandler);
  int nResult = libRPC_RemoteConnect(psSession, lpHost, nPort, 0, 2, 1500);
  // One dispatch round runs straight after connecting, and its result is ignored. The caller gets
  // the connect's result.
  libRPC_DispatchEvent(psSession, -1, -1);
  return nResult;
}

int CTIClient_IsConnected(CCTILogic* pLogic) {
  return pLogic->m_psIFSession != nullptr ? libRPC_IsConnected(pLogic->m_psIFSession) : 0;
}

void CTIClient_Close(CCTILogic* pLogic) {
  liblog::Print("::%s", "CTIClient_Close");
  if (pLogic->m_psIFSession == nullptr) return;
  pLogic->UnwatchSession();  // before its number is free for another descriptor
  IFSession* psSession = pLogic->m_psIFSession;
  // The member is cleared before closing, so any call made during close or destroy sees no
  // session.
  pLogic->m_psIFSession = nullptr;
  libRPC_RemoteClose(psSession);
  libRPC_DestroySession(psSession);
}

int CTIClient_Dispatch(CCTILogic* pLogic) {
  return pLogic->m_psIFSession != nullptr ? libRPC_DispatchEvent(pLogic->m_psIFSession, -1, -1) : 0;
}

int CTIClient_Descriptor(CCTILogic* pLogic) {
  return pLogic->m_psIFSession != nullptr ? libRPC_GetSocketDescriptor(pLogic->m_psIFSession) : -1;
}

namespace {

void LogSocketCallback(const char* lpName, void* psClientInfo) {
  if (psClientInfo != nullptr)
    liblog::Print("::%s, IP=[%s], ID=[%d]", lpName, libRPC_GetClientIP(psClientInfo), libRPC_GetClientID(psClientInfo));
  else
    liblog::Print("::%s", lpName);
}

}  // namespace

// Always returns 1. It watches the new connection, and when m_bReLogin is set, which OnLoginOk
// does, it posts a login retry so a reconnect after a successful login logs in again.
int Callback_NewSocketHandler(IFSession* psIFSession, void* psClientInfo, void* /*pUserData*/) {
  auto* pLogic = static_cast<CCTILogic*>(libRPC_GetUserData(psIFSession));
  LogSocketCallback("Callback_NewSocketHandler", psClientInfo);
  if (pLogic != nullptr) pLogic->WatchSession();
  if (pLogic != nullptr && pLogic->m_bReLogin) pLogic->Post(WM_CTI_LOGIN_RETRY, 0, 0);
  return 1;
}

int Callback_TermClientHandler(IFSession* psIFSession, void* psClientInfo, void* /*pUserData*/) {
  auto* pLogic = static_cast<CCTILogic*>(libRPC_GetUserData(psIFSession));
  if (pLogic != nullptr) {
    // Clearing m_bLogin stops OnTimer's queue and monitoring polls until the next successful
    // login.
    pLogic->m_bLogin = 0;
    pLogic->UnwatchSession();  // the library closes the connection once this returns
  }
  LogSocketCallback("Callback_TermClientHandler", psClientInfo);
  return 1;
}

int Callback_EventHandler(IFSession* psIFSession, const char* lpEventName, Params* psParams) {
  auto* pLogic = static_cast<CCTILogic*>(libRPC_GetUserData(psIFSession));
  // A null event name is logged as empty and is not passed on to the logic.
  liblog::Print("::%s-%s", "Callback_EventHandler", lpEventName != nullptr ? lpEventName : "");
  if (pLogic != nullptr && lpEventName != nullptr) pLogic->OnServerEvent(lpEventName, psParams);
  return 1;
}
