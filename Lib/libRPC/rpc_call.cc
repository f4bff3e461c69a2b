// Synchronous requests (libRPC_CallMethod, libRPC_GetProperty) and the client side of an
// event (libRPC_RunHandler_Event).
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "rpc_internal.h"
#include "rpc_session.h"

namespace {

using rpc::ResponseInfo;

int CodeOfState(int nState) {
  switch (nState) {
    case rpc::kTimedOut: return RPC_ERR_TIMEOUT;
    case rpc::kClosed: return RPC_ERR_CLOSED;
    case rpc::kNotUsable: return RPC_ERR_NOT_USABLE;
    case rpc::kSendError: return RPC_ERR_SEND;
    case rpc::kTableFull: return RPC_ERR_TABLE_FULL;
    default: return RPC_ERR_OTHER;
  }
}

bool IsFinal(int nState) { return nState >= 2 && nState <= 9; }

// Waits up to 1 ms for the connection to have something to read, so that a slow reply is
// picked up as soon as it arrives instead of after a blind sleep.
void WaitForTraffic(IFSession* s) {
  int nSocket = s->pcSocket->GetSocket();
  if (nSocket > 0 && s->bConnected) {
    pollfd sPoll{nSocket, POLLIN, 0};
    poll(&sPoll, 1, 1);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Queues a packed request and pumps the dispatcher until its record is final. Returns the
// record in a final state (the caller ends it with rpc::ReleaseResponse after marking it
// done), or null with *pnCode set when the request failed before that.
//
// The pause between rounds is spent inside the rounds while the reply comes quickly: once the
// request is sent, a round waits up to 1 ms for it on the connection itself
// (rpc::DispatchAwaiting), so the reply is taken as it arrives, in the same system call that
// waited for it. Once such a wait has come back empty, the server is slow: the call pauses
// between plain rounds instead, outside the dispatch lock, so that a wait of many seconds never
// keeps other threads from the session.
ResponseInfo* Exchange(IFSession* s, char* lpMessage, int nLength, int nTransactionId, int* pnCode) {
  ResponseInfo* psResponse = rpc::NewResponse(nTransactionId);
  if (psResponse == nullptr) {
    std::free(lpMessage);
    *pnCode = RPC_ERR_ALLOC;
    return nullptr;
  }
  rpc::sQueue sItem{psResponse, 0, nullptr, nLength, lpMessage};
  if (!s->pcReqeustQueue->PutData(&sItem, "libRPC_Exchange")) {
    // A full queue fails the call at once rather than waiting behind 1,024 requests.
    std::free(lpMessage);
    delete psResponse;
    *pnCode = RPC_ERR_TABLE_FULL;
    return nullptr;
  }
  rpc::Awaited sAwaited{psResponse};
  while (true) {
    int nResult = sAwaited.bWaitedInVain ? libRPC_DispatchEvent(s, -1, -1) : rpc::DispatchAwaiting(s, &sAwaited);
    if (nResult < 0) {
      psResponse->nState.store(rpc::kDone);
      rpc::ReleaseResponse(psResponse);
      *pnCode = nResult;
      return nullptr;
    }
    if (IsFinal(psResponse->nState.load())) return psResponse;
    if (sAwaited.bWaitedInVain) WaitForTraffic(s);
  }
}

void Finish(ResponseInfo* psResponse) {
  psResponse->nState.store(rpc::kDone);
  rpc::ReleaseResponse(psResponse);
}

int Fail(const char* lpFunction, const char* lpWhat, const char* lpName, int nCode) {
  rpc::LogError("%s::%s %s=[%s]", lpFunction, rpc::ErrorText(nCode), lpWhat, lpName);
  return nCode;
}

}  // namespace

int libRPC_CallMethod(IFSession* psIFSession, const char* lpMethodName, Data* psReturn, Params* psIn,
                      Params* psOut) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->psRefIFFormat != NULL);
  RPC_ASSERT(lpMethodName != NULL);
  RPC_ASSERT(psReturn != NULL);
  RPC_ASSERT(psOut != NULL);
  libRPC_InitData(psReturn);
  libRPC_InitParams(psOut);
  const char* kFunction = "libRPC_CallMethod";
  if (rpc::FindMethod(psIFSession->psRefIFFormat, lpMethodName) == nullptr)
    return Fail(kFunction, "METHOD", lpMethodName, RPC_ERR_NO_METHOD);
  int nTransactionId = ++psIFSession->nTransactionCounter;
  int nLength = 0;
  char* lpMessage = libRPC_Message_PackMethod(psIFSession, 'C', lpMethodName, nullptr, psIn, nullptr,
                                              nTransactionId, 0, &nLength);
  if (lpMessage == nullptr) return Fail(kFunction, "METHOD", lpMethodName, RPC_ERR_TOO_BIG);
  int nCode = 0;
  ResponseInfo* psResponse = Exchange(psIFSession, lpMessage, nLength, nTransactionId, &nCode);
  if (psResponse == nullptr) return Fail(kFunction, "METHOD", lpMethodName, nCode);
  int nState = psResponse->nState.load();
  if (nState != rpc::kReplied) {
    Finish(psResponse);
    return Fail(kFunction, "METHOD", lpMethodName, CodeOfState(nState));
  }
  RPCHeader sHeader;
  char szName[RPC_MAX_NAME + 1];
  Params sIn;
  int nUnpack = libRPC_Message_UnpackMethod(psResponse->lpBuffer, psResponse->nSize, &sHeader, szName,
                                            psReturn, &sIn, psOut);
  libRPC_FreeParams(&sIn);
  Finish(psResponse);
  if (nUnpack == RPC_ERR_PROTOCOL || sHeader.cKind != 'R') {
    libRPC_FreeData(psReturn);
    libRPC_FreeParams(psOut);
    return Fail(kFunction, "METHOD", lpMethodName, RPC_ERR_PROTOCOL);
  }
  return sHeader.nResult;
}

int libRPC_GetProperty(IFSession* psIFSession, const char* lpPropertyName, Data* psData) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->psRefIFFormat != NULL);
  RPC_ASSERT(lpPropertyName != NULL);
  RPC_ASSERT(psData != NULL);
  libRPC_InitData(psData);
  const char* kFunction = "libRPC_GetProperty";
  if (rpc::FindProperty(psIFSession->psRefIFFormat, lpPropertyName) == nullptr)
    return Fail(kFunction, "PROPERTY", lpPropertyName, RPC_ERR_NO_PROPERTY);
  int nTransactionId = ++psIFSession->nTransactionCounter;
  int nLength = 0;
  char* lpMessage = libRPC_Message_PackProperty(psIFSession, 'G', lpPropertyName, nullptr, nTransactionId, 0,
                                                &nLength);
  if (lpMessage == nullptr) return Fail(kFunction, "PROPERTY", lpPropertyName, RPC_ERR_TOO_BIG);
  int nCode = 0;
  ResponseInfo* psResponse = Exchange(psIFSession, lpMessage, nLength, nTransactionId, &nCode);
  if (psResponse == nullptr) return Fail(kFunction, "PROPERTY", lpPropertyName, nCode);
  int nState = psResponse->nState.load();
  if (nState != rpc::kReplied) {
    Finish(psResponse);
    return Fail(kFunction, "PROPERTY", lpPropertyName, CodeOfState(nState));
  }
  RPCHeader sHeader;
  char szName[RPC_MAX_NAME + 1];
  int nUnpack = libRPC_Message_UnpackProperty(psResponse->lpBuffer, psResponse->nSize, &sHeader, szName, psData);
  Finish(psResponse);
  if (nUnpack == RPC_ERR_PROTOCOL || sHeader.cKind != 'R') {
    libRPC_FreeData(psData);
    return Fail(kFunction, "PROPERTY", lpPropertyName, RPC_ERR_PROTOCOL);
  }
  return sHeader.nResult;
}

namespace {

// The acknowledgement E/A of one event: 1, or -10022 when it could not be sent.
int AcknowledgeEvent(IFSession* psIFSession, const char* lpName, int nTransactionId, int nResult) {
  int nAckLength = 0;
  char* lpAck = libRPC_Message_PackEvent(psIFSession, 'A', lpName, nullptr, nTransactionId, nResult, &nAckLength);
  int nWritten = lpAck != nullptr ? psIFSession->pcSocket->Write(lpAck, nAckLength, nAckLength / 4096 + 1) : -1;
  std::free(lpAck);
  if (nWritten != nAckLength) {
    rpc::LogError("%s::%s EVENT=[%s] HostIP=[%s], ServicePort=[%d]", "libRPC_RunHandler_Event",
                  rpc::ErrorText(RPC_ERR_REPLY_SEND), lpName, psIFSession->szHost, psIFSession->nServicePort);
    return RPC_ERR_REPLY_SEND;
  }
  return RPC_OK;
}

}  // namespace

int libRPC_RunHandler_Event(IFSession* psIFSession, const char* lpMessage, int nLength) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->psRefIFFormat != NULL);
  RPC_ASSERT(lpMessage != NULL);
  RPCHeader sHeader;
  char szName[RPC_MAX_NAME + 1];
  Params sIn;
  int nUnpack = libRPC_Message_UnpackEvent(lpMessage, nLength, &sHeader, szName, &sIn);
  if (nUnpack == RPC_ERR_PROTOCOL) {
    // A malformed event is dropped whole: no handler sees half of it. The server is still
    // answered, with the protocol error as the result, so that it never waits for an
    // acknowledgement that would not come; without a header there is nothing to answer.
    libRPC_FreeParams(&sIn);
    rpc::LogError("%s::%s EVENT=[%s] HostIP=[%s], ServicePort=[%d]", "libRPC_RunHandler_Event",
                  rpc::ErrorText(RPC_ERR_PROTOCOL), szName, psIFSession->szHost, psIFSession->nServicePort);
    if (sHeader.cKind != 'F') return RPC_OK;
    return AcknowledgeEvent(psIFSession, szName, sHeader.nTransactionId, RPC_ERR_PROTOCOL);
  }
  EventInfo* psEvent = rpc::FindEvent(psIFSession->psRefIFFormat, szName);
  PFN_EVENT_HANDLER pfnHandler = psEvent != nullptr ? psEvent->pfnEventHandler : nullptr;
  if (sHeader.cKind != 'F') {
    libRPC_FreeParams(&sIn);
    return RPC_ERR_PROTOCOL;
  }
  int nAckResult = RPC_ERR_NO_ACCESS;
  if (pfnHandler != nullptr) {
    pfnHandler(psIFSession, szName, &sIn);
    nAckResult = sHeader.nResult;
  }
  libRPC_FreeParams(&sIn);
  return AcknowledgeEvent(psIFSession, szName, sHeader.nTransactionId, nAckResult);
}
