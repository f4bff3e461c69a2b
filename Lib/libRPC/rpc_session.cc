// Client sessions: creation with the session's own copy of the format, connect and close,
// handlers and user data.
#include "rpc_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clock.h"
#include "rpc_internal.h"

namespace rpc {

// Starts the record with both owners' shares, so neither the caller nor the library can free it
// while the other still holds it. The reply buffer stays null and its size zero until a reply is
// stored. The time-out counts from the monotonic tick taken here.
ResponseInfo* NewResponse(int nTransactionId) {
  auto* psResponse = new (std::nothrow) ResponseInfo();
  if (psResponse == nullptr) return nullptr;
  psResponse->nState = kQueued;
  psResponse->nTransactionId = nTransactionId;
  psResponse->nTimeout = kReplyTimeoutSec;
  psResponse->tQueuedMs = platform::TickMs();
  psResponse->nSize = 0;
  psResponse->lpBuffer = nullptr;
  psResponse->nOwners = 2;  // the caller and the library
  return psResponse;
}

void ReleaseResponse(ResponseInfo* psResponse) {
  // fetch_sub returns the count from before the decrement, so only the holder dropping the last
  // share sees 1. With two owners, the first release leaves 1 and frees nothing; the second frees
  // the reply buffer (a null one is harmless to free) and the record.
  if (psResponse->nOwners.fetch_sub(1) == 1) {
    std::free(psResponse->lpBuffer);
    delete psResponse;
  }
}

void ForgetReceived(IFSession* s) {
  // Both ends at zero mark the buffer as empty, so the next receive fills it from its start.
  s->nInStart = 0;
  s->nInEnd = 0;
}

}  // namespace rpc

namespace {

// Shared by every session in the process; being atomic, sessions created on different threads
// still get distinct numbers.
std::atomic<int> g_nSessionCounter{0};

// Yields 1 to 9999, wrapping back to 1 (a counter at 41 yields 42, at 9999 yields 1). When another
// thread moved the counter in between, the compare-exchange loads the new value and the step is
// recomputed, so each caller gets its own number.
int NextSessionNumber() {
  int nOld = g_nSessionCounter.load();
  int nNew;
  do {
    nNew = nOld >= 9999 ? 1 : nOld + 1;
  } while (!g_nSessionCounter.compare_exchange_weak(nOld, nNew));
  return nNew;
}

// Asserts every member that libRPC_CreateSession allocates, since the connect and close calls
// below dereference the socket without checking it.
void CheckSession(IFSession* psIFSession) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->psRefIFFormat != NULL);
  RPC_ASSERT(psIFSession->pcSocket != NULL);
  RPC_ASSERT(psIFSession->pcReqeustQueue != NULL);
  RPC_ASSERT(psIFSession->pcDispatchLock != NULL);
  RPC_ASSERT(psIFSession->psDispatchTable != NULL);
  RPC_ASSERT(psIFSession->lpInBuffer != NULL);
}

}  // namespace

IFSession* libRPC_CreateSession(IFFormat* psIFFormat) {
  RPC_ASSERT(psIFFormat != NULL);
  auto* psIFSession = new (std::nothrow) IFSession();
  if (psIFSession == nullptr) return nullptr;
  // The session works on its own copy, so handlers set through libRPC_SetEventHandler touch only
  // this session's events and leave the caller's format unchanged.
  psIFSession->psRefIFFormat = rpc::CopyFormat(psIFFormat);
  // One time of day and one number serve both names, so a session's queue and lock share a suffix:
  // at 14:05:09 with number 42, both end in 1405090042.
  platform::LocalTime now = platform::LocalNow();
  int nNumber = NextSessionNumber();
  std::snprintf(psIFSession->szRequestQueueName, sizeof psIFSession->szRequestQueueName,
                "libRPC::RQueue::%02d%02d%02d%04d", now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec, nNumber);
  std::snprintf(psIFSession->szDispatchLockName, sizeof psIFSession->szDispatchLockName,
                "libRPC::Dispatch::%02d%02d%02d%04d", now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec, nNumber);
  psIFSession->pcReqeustQueue = new (std::nothrow)
      CLibUtil_MyQueue(sizeof(rpc::sQueue), rpc::kQueueCapacity, 1, psIFSession->szRequestQueueName);
  psIFSession->pcDispatchLock = new (std::nothrow) CLibUtil_MyMutex(psIFSession->szDispatchLockName);
  // calloc zeroes the table, so all kDispatchSlots slots start null, which lets the destroy loop
  // release only occupied slots.
  psIFSession->psDispatchTable = static_cast<rpc::ResponseInfo**>(
      std::calloc(rpc::kDispatchSlots, sizeof(rpc::ResponseInfo*)));
  psIFSession->pcSocket = new (std::nothrow) CLibSocket();
  psIFSession->lpInBuffer = static_cast<char*>(std::malloc(rpc::kReceiveBufferSize));
  // Every allocation is tried before this one check. Any failure hands the partly built session to
  // libRPC_DestroySession, which skips or harmlessly frees the null members, and the caller gets
  // null.
  if (psIFSession->psRefIFFormat == nullptr || psIFSession->pcReqeustQueue == nullptr ||
      psIFSession->pcDispatchLock == nullptr || psIFSession->psDispatchTable == nullptr ||
      psIFSession->pcSocket == nullptr || psIFSession->lpInBuffer == nullptr) {
    libRPC_DestroySession(psIFSession);
    return nullptr;
  }
  return psIFSession;
}

int libRPC_DestroySession(IFSession* psIFSession) {
  RPC_ASSERT(psIFSession != NULL);
  // Requests still queued or pending die with the session: nobody can be waiting for them.
  if (psIFSession->pcReqeustQueue != nullptr) {
    // Each queued item carries the library's share of its record and the message buffer; draining
    // releases both, so a record its caller already gave up is freed here.
    rpc::sQueue sItem;
    while (psIFSession->pcReqeustQueue->GetData(&sItem, "libRPC_DestroySession")) {
      std::free(sItem.lpMessage);
      rpc::ReleaseResponse(sItem.psResponse);
    }
  }
  if (psIFSession->psDispatchTable != nullptr) {
    // Occupied slots hold the library's share of sent records; releasing it frees those whose
    // callers are gone and leaves the rest to their callers.
    for (int i = 0; i < rpc::kDispatchSlots; ++i)
      if (psIFSession->psDispatchTable[i] != nullptr) rpc::ReleaseResponse(psIFSession->psDispatchTable[i]);
    std::free(psIFSession->psDispatchTable);
  }
  if (psIFSession->psRefIFFormat != nullptr) libRPC_DestroyIFFormat(psIFSession->psRefIFFormat);
  delete psIFSession->pcReqeustQueue;
  delete psIFSession->pcDispatchLock;
  delete psIFSession->pcSocket;  // closes the connection
  std::free(psIFSession->lpInBuffer);
  delete psIFSession;
  return RPC_OK;
}

int libRPC_SetSocketHandler(IFSession* psIFSession, PFN_SOCKET_HANDLER pfnNewSocket,
                            PFN_SOCKET_HANDLER pfnTermClient) {
  RPC_ASSERT(psIFSession != NULL);
  // Either handler may be null; libRPC_RemoteConnect calls the new-socket handler only when one is
  // set.
  psIFSession->pfnNewSocket = pfnNewSocket;
  psIFSession->pfnTermClient = pfnTermClient;
  return RPC_OK;
}

int libRPC_SetEventHandler(IFSession* psIFSession, const char* lpEventName, PFN_EVENT_HANDLER pfnEventHandler) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->psRefIFFormat != NULL);
  RPC_ASSERT(pfnEventHandler != NULL);
  IFFormat* psFormat = psIFSession->psRefIFFormat;
  // A null name sets one handler on every event of the session's format; a format with no events
  // reports RPC_ERR_NO_EVENT rather than succeeding with nothing set.
  if (lpEventName == nullptr) {
    if (psFormat->nEventCount == 0) return RPC_ERR_NO_EVENT;
    for (int i = 0; i < psFormat->nEventCount; ++i) psFormat->psEventList[i].pfnEventHandler = pfnEventHandler;
    return RPC_OK;
  }
  EventInfo* psEvent = rpc::FindEvent(psFormat, lpEventName);
  if (psEvent == nullptr) return RPC_ERR_NO_EVENT;
  psEvent->pfnEventHandler = pfnEventHandler;
  return RPC_OK;
}

void libRPC_SetUserData(IFSession* psIFSession, void* pUserData) {
  RPC_ASSERT(psIFSession != NULL);
  psIFSession->pUserData = pUserData;
}

void* libRPC_GetUserData(IFSession* psIFSession) {
  RPC_ASSERT(psIFSession != NULL);
  return psIFSession->pUserData;
}

int libRPC_IsConnected(IFSession* psIFSession) {
  RPC_ASSERT(psIFSession != NULL);
  return psIFSession->bConnected;
}

int libRPC_GetSocketDescriptor(IFSession* psIFSession) {
  RPC_ASSERT(psIFSession != NULL);
  const CLibSocket* pcSocket = psIFSession->pcSocket;
  // Returns -1 unless the socket is a client socket with a positive descriptor, so descriptor 0
  // also reads as none.
  return pcSocket != nullptr && pcSocket->IsClient() && pcSocket->GetSocket() > 0 ? pcSocket->GetSocket() : -1;
}

int libRPC_RemoteConnect(IFSession* psIFSession, const char* lpHost, int nPort, int bPingTest,
                         int nEchoCount, int nEchoTimeoutMs) {
  CheckSession(psIFSession);
  RPC_ASSERT(lpHost != NULL);
  // A session takes one role. A client session must go through libRPC_RemoteClose, which clears
  // bClient, before it can connect again.
  if (psIFSession->bServer || psIFSession->bClient) {
    rpc::LogError("%s::%s", "libRPC_RemoteConnect", rpc::ErrorText(RPC_ERR_ROLE));
    return RPC_ERR_ROLE;
  }
  psIFSession->bClient = 1;
  psIFSession->bReconnect = 1;
  psIFSession->nServicePort = nPort;
  // The host is cut at RPC_MAX_NAME bytes. szHost has one byte more, so the terminator always
  // fits, even after a host of exactly RPC_MAX_NAME bytes.
  size_t nHost = strnlen(lpHost, RPC_MAX_NAME);
  std::memcpy(psIFSession->szHost, lpHost, nHost);
  psIFSession->szHost[nHost] = '\0';
  // Bytes left over from an earlier connection must not be read as the start of this one's
  // messages.
  rpc::ForgetReceived(psIFSession);
  int nResult = psIFSession->pcSocket->CreateTcpClientSocket(
      psIFSession->szHost, static_cast<unsigned short>(nPort), bPingTest != 0, nEchoCount, nEchoTimeoutMs);
  // Only a return of exactly 1 counts as success; any other value, positive ones included, is a
  // failure.
  if (nResult != 1) {
    rpc::LogError("%s::%s", "libRPC_RemoteConnect", rpc::ErrorText(RPC_ERR_CLIENT_SOCKET));
    psIFSession->bConnected = 0;
    return RPC_ERR_CLIENT_SOCKET;
  }
  psIFSession->bConnected = 1;
  // A client session passes null as the client info, so this handler must not hand it to
  // libRPC_GetClientID or libRPC_GetClientIP, which assert it is non-null.
  if (psIFSession->pfnNewSocket != nullptr)
    psIFSession->pfnNewSocket(psIFSession, nullptr, psIFSession->pUserData);
  return RPC_OK;
}

int libRPC_RemoteClose(IFSession* psIFSession) {
  CheckSession(psIFSession);
  if (!psIFSession->bClient) {
    rpc::LogError("%s::%s", "libRPC_RemoteClose", rpc::ErrorText(RPC_ERR_NO_CLIENT_SOCKET));
    return RPC_ERR_NO_CLIENT_SOCKET;
  }
  // Closing the socket and dropping received bytes lets a later libRPC_RemoteConnect start clean;
  // clearing bClient is what lets it pass the role check.
  psIFSession->pcSocket->Close();
  rpc::ForgetReceived(psIFSession);
  psIFSession->bClient = 0;
  psIFSession->bConnected = 0;
  return RPC_OK;
}

// psClientInfo must point to an RPCClientInfo; the id is read from it as stored.
int libRPC_GetClientID(void* psClientInfo) {
  RPC_ASSERT(psClientInfo != NULL);
  return static_cast<RPCClientInfo*>(psClientInfo)->nClientId;
}

const char* libRPC_GetClientIP(void* psClientInfo) {
  RPC_ASSERT(psClientInfo != NULL);
  return static_cast<RPCClientInfo*>(psClientInfo)->szClientIP;
}
