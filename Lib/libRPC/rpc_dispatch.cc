// The client dispatcher: bounded rounds that send one queued request, read one message, keep
// the connection alive or restore it, and maintain the dispatch table. Events are handed to
// their handlers after the round's lock is released, so handlers may call back in.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "clock.h"
#include "rpc_internal.h"
#include "rpc_session.h"
#include "rpc_wire.h"

namespace {

using rpc::ResponseInfo;

int TransferTimeout(int nLength) { return nLength / 4096 + 1; }

bool KeepAliveDue(const IFSession* s, std::uint64_t tNow) {
  return !s->bSentOnce || tNow - s->tLastSendMs >= static_cast<std::uint64_t>(rpc::kKeepAliveSec) * 1000;
}

void MarkSent(IFSession* s) {
  s->tLastSendMs = platform::TickMs();
  s->bSentOnce = true;
}

bool PutInTable(IFSession* s, ResponseInfo* psResponse) {
  for (int i = 0; i < rpc::kDispatchSlots; ++i) {
    if (s->psDispatchTable[i] == nullptr) {
      s->psDispatchTable[i] = psResponse;
      ++s->nTableCount;
      return true;
    }
  }
  return false;
}

// Step 2 of a round: send the oldest queued request. Returns true when one was taken.
bool SendOneRequest(IFSession* s) {
  rpc::sQueue sItem;
  if (!s->pcReqeustQueue->GetData(&sItem, "libRPC_DispatchEvent_ForClient")) return false;
  ResponseInfo* psResponse = sItem.psResponse;
  if (psResponse->nState.load() == rpc::kDone) {  // given up while it waited: never send it
    std::free(sItem.lpMessage);
    rpc::ReleaseResponse(psResponse);
    return false;
  }
  int nSelect = s->pcSocket->Select(0, 0);
  if (nSelect == -1 || nSelect == 3) {
    std::free(sItem.lpMessage);
    rpc::MoveState(psResponse, rpc::kQueued, rpc::kNotUsable);
    rpc::ReleaseResponse(psResponse);
    return false;
  }
  int nWritten = s->pcSocket->Write(sItem.lpMessage, sItem.nLength, TransferTimeout(sItem.nLength));
  MarkSent(s);
  std::free(sItem.lpMessage);
  if (nWritten == sItem.nLength && PutInTable(s, psResponse)) {
    // The table holds the library's share from now on; a record given up meanwhile stays in
    // the table as done and is released by the table's upkeep.
    rpc::MoveState(psResponse, rpc::kQueued, rpc::kSent);
    return true;
  }
  int nState = nWritten == sItem.nLength ? rpc::kTableFull : nWritten == 0 ? rpc::kClosed : rpc::kSendError;
  rpc::MoveState(psResponse, rpc::kQueued, nState);
  rpc::ReleaseResponse(psResponse);
  return true;
}

// A received message, header included, or none.
struct Received {
  char* lpBuffer = nullptr;
  int nLength = 0;
  bool bEvent = false;
};

void LogLink(const IFSession* s, const char* lpFormat, int nCode) {
  rpc::LogError(lpFormat, "libRPC_DispatchEvent_ForClient", rpc::ErrorText(nCode), s->szHost, s->nServicePort);
}

// Step 3, once the socket is readable: read one whole message. Returns false when the
// connection must be treated as lost (the stream can no longer be trusted).
bool ReadOneMessage(IFSession* s, Received* psReceived) {
  char szHeader[rpc::kHeaderSize];
  int nRead = s->pcSocket->Read(szHeader, rpc::kHeaderSize, 1);
  if (nRead == -2) {
    // Part of a header may have been consumed: the next bytes would be read out of step.
    LogLink(s, "%s::%s(Header Packet) HostIP=[%s], ServicePort=[%d]", RPC_ERR_PROTOCOL);
    return false;
  }
  if (nRead != rpc::kHeaderSize) return false;
  RPCHeader sHeader;
  libRPC_Message_UnpackHeader(szHeader, &sHeader);
  if (sHeader.usSTX != rpc::kSTX) {
    LogLink(s, "%s::%s Invalid STX !!! HostIP=[%s], ServicePort=[%d]", RPC_ERR_PROTOCOL);
    return true;
  }
  if (sHeader.nBodyLength < 0 || sHeader.nBodyLength > rpc::kMaxBodyLength) {
    rpc::LogError("%s::%s Invalid body length [%d] ! HostIP=[%s], ServicePort=[%d]",
                  "libRPC_DispatchEvent_ForClient", rpc::ErrorText(RPC_ERR_PROTOCOL), sHeader.nBodyLength,
                  s->szHost, s->nServicePort);
    return false;
  }
  int nTotal = rpc::kHeaderSize + sHeader.nBodyLength;
  char* lpBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(nTotal)));
  if (lpBuffer == nullptr) return false;
  std::memcpy(lpBuffer, szHeader, rpc::kHeaderSize);
  if (sHeader.nBodyLength > 0) {
    nRead = s->pcSocket->Read(lpBuffer + rpc::kHeaderSize, sHeader.nBodyLength,
                              TransferTimeout(sHeader.nBodyLength));
    if (nRead != sHeader.nBodyLength) {
      // A body read in part is never handed on, and what follows it cannot be framed.
      if (nRead == -2) LogLink(s, "%s::%s(Body Packet) HostIP=[%s], ServicePort=[%d]", RPC_ERR_PROTOCOL);
      if (nRead == -1) LogLink(s, "%s::%s(Body Packet) HostIP=[%s], ServicePort=[%d]", RPC_ERR_RECEIVE);
      std::free(lpBuffer);
      return false;
    }
  }
  psReceived->lpBuffer = lpBuffer;
  psReceived->nLength = nTotal;
  psReceived->bEvent = sHeader.cClass == 'E';
  if (psReceived->bEvent) return true;
  for (int i = 0, nSeen = 0; i < rpc::kDispatchSlots && nSeen < s->nTableCount; ++i) {
    ResponseInfo* psResponse = s->psDispatchTable[i];
    if (psResponse == nullptr) continue;
    ++nSeen;
    if (psResponse->nTransactionId != sHeader.nTransactionId) continue;
    if (psResponse->nState.load() != rpc::kSent) continue;  // a late reply to a finished request
    psResponse->lpBuffer = lpBuffer;
    psResponse->nSize = nTotal;
    psReceived->lpBuffer = nullptr;  // the record owns it now
    rpc::MoveState(psResponse, rpc::kSent, rpc::kReplied);
    break;
  }
  return true;
}

void SendHeartbeat(IFSession* s) {
  int nLength = 0;
  char* lpMessage = rpc::PackHeaderOnly('H', 'H', 0, 0, &nLength);
  if (lpMessage == nullptr) return;
  s->pcSocket->Write(lpMessage, nLength, 3);
  std::free(lpMessage);
}

// Step 4: heartbeat after 30 s without a send; while disconnected, a reconnect every 30 s.
// Not in the round that noticed a loss: the loss is reported (term-client handler) and its
// socket closed only after the lock is released, and a connection made before that would be
// announced to the host and then closed as the lost one. The next round reconnects instead.
void KeepAlive(IFSession* s, bool bLostThisRound) {
  std::uint64_t tNow = platform::TickMs();
  if (!KeepAliveDue(s, tNow)) return;
  if (s->bConnected) {
    SendHeartbeat(s);
    MarkSent(s);
  } else if (s->bReconnect && !bLostThisRound) {
    if (s->pcSocket->Reconnect() > 0) {
      s->bConnected = 1;
      if (s->pfnNewSocket != nullptr) s->pfnNewSocket(s, nullptr, s->pUserData);
    }
    MarkSent(s);
  }
}

// Step 5: time out one overdue request and release one finished record; while disconnected,
// every pending request learns that the connection closed.
void MaintainTable(IFSession* s) {
  if (!s->bConnected) {
    for (int i = 0, nSeen = 0; i < rpc::kDispatchSlots && nSeen < s->nTableCount; ++i) {
      ResponseInfo* psResponse = s->psDispatchTable[i];
      if (psResponse == nullptr) continue;
      ++nSeen;
      rpc::MoveState(psResponse, rpc::kSent, rpc::kClosed);
    }
    return;
  }
  std::uint64_t tNow = platform::TickMs();
  bool bTimedOut = false, bReleased = false;
  for (int i = 0, nSeen = 0; i < rpc::kDispatchSlots && nSeen < s->nTableCount && !(bTimedOut && bReleased); ++i) {
    ResponseInfo* psResponse = s->psDispatchTable[i];
    if (psResponse == nullptr) continue;
    ++nSeen;
    int nState = psResponse->nState.load();
    if (!bTimedOut && nState == rpc::kSent &&
        tNow - psResponse->tQueuedMs > static_cast<std::uint64_t>(psResponse->nTimeout) * 1000) {
      bTimedOut = rpc::MoveState(psResponse, rpc::kSent, rpc::kTimedOut);
    } else if (!bReleased && nState == rpc::kDone) {
      s->psDispatchTable[i] = nullptr;
      --s->nTableCount;
      rpc::ReleaseResponse(psResponse);
      bReleased = true;
    }
  }
}

int DispatchForClient(IFSession* s, int nMaxTransactions, int nMaxIdlePolls) {
  int nTransactions = 0, nIdle = 0;
  while (true) {
    s->pcDispatchLock->Lock();
    if (SendOneRequest(s)) ++nTransactions;
    Received sReceived;
    bool bLost = false;
    int nSelect = s->pcSocket->Select(0, nMaxIdlePolls >= 0 ? 1 : 0);
    if (nSelect == 1) {
      ++nTransactions;
      s->bConnected = 1;
      bLost = !ReadOneMessage(s, &sReceived);
      if (bLost) s->bConnected = 0;
    } else if (nSelect == -2) {
      ++nIdle;
    } else {
      s->bConnected = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++nIdle;
    }
    KeepAlive(s, bLost);
    MaintainTable(s);
    s->pcDispatchLock->Unlock();

    if (sReceived.bEvent) {
      int nResult = libRPC_RunHandler_Event(s, sReceived.lpBuffer, sReceived.nLength);
      if (nResult != RPC_OK) {
        std::free(sReceived.lpBuffer);
        return nResult;
      }
    }
    if (bLost) {
      if (s->pfnTermClient != nullptr) s->pfnTermClient(s, nullptr, s->pUserData);
      s->pcSocket->Close();
    }
    std::free(sReceived.lpBuffer);

    // Counted with >= because one round may both send and receive.
    if (nMaxTransactions > 0 && nTransactions >= nMaxTransactions) return RPC_DISPATCH_MAX_TRANS;
    if (nMaxIdlePolls > 0 && nIdle >= nMaxIdlePolls) return RPC_DISPATCH_MAX_IDLE;
    bool bForever = nMaxTransactions == 0 && nMaxIdlePolls == 0;
    if (!(bForever || nMaxTransactions > 0 || nMaxIdlePolls > 0))
      return nTransactions > 0 ? RPC_OK : RPC_DISPATCH_IDLE;
  }
}

}  // namespace

int libRPC_DispatchEvent(IFSession* psIFSession, int nMaxTransactions, int nMaxIdlePolls) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->pcSocket != NULL);
  RPC_ASSERT(psIFSession->pcReqeustQueue != NULL);
  RPC_ASSERT(psIFSession->pcDispatchLock != NULL);
  RPC_ASSERT(psIFSession->psDispatchTable != NULL);
  if (psIFSession->bServer == psIFSession->bClient) {
    rpc::LogError("%s::%s", "libRPC_DispatchEvent", rpc::ErrorText(RPC_ERR_ROLE));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return RPC_ERR_ROLE;
  }
  return DispatchForClient(psIFSession, nMaxTransactions, nMaxIdlePolls);
}
