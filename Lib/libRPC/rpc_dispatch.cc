// The client dispatcher: bounded rounds that send one queued request, read one message, keep
// the connection alive or restore it, and maintain the dispatch table. Events are handed to
// their handlers after the round's lock is released, so handlers may call back in.
//
// What is read goes through the session's receive buffer (rpc_session.h): one system call
// takes what has arrived, and a round hands on one whole message from it. A request goes out
// after a look at the connection (CLibSocket::Select without waiting); a round that waits for
// the reply to the request it has just sent (a synchronous call's round) then waits in that
// receive itself, so a round trip costs the look, the send and the receive. Other rounds look
// before they receive (up to 1 ms when W >= 0), and so does a waiting round that nothing
// reached: a failed connection, or out-of-band data, makes it unusable there.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "clock.h"
#include "liblog.h"
#include "rpc_internal.h"
#include "rpc_session.h"
#include "rpc_wire.h"

namespace {

using rpc::ResponseInfo;

int TransferTimeout(int nLength) { return nLength / 4096 + 1; }

bool KeepAliveDue(const IFSession* s, std::uint64_t tNow) {
  return !s->bSentOnce || tNow - s->tLastSendMs >= static_cast<std::uint64_t>(rpc::kKeepAliveSec) * 1000;
}

void MarkSent(IFSession* s, std::uint64_t tNow) {
  s->tLastSendMs = tNow;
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

// A look at the connection (CLibSocket::Select) found it unusable: failed, closed, or
// out-of-band data waiting.
bool NotUsable(int nLook) { return nLook == -1 || nLook == 3; }

// Step 2 of a round: send the oldest queued request, unless a look at the connection finds it
// unusable. Returns true when one was taken.
bool SendOneRequest(IFSession* s, std::uint64_t tNow) {
  rpc::sQueue sItem;
  if (!s->pcReqeustQueue->GetData(&sItem, "libRPC_DispatchEvent_ForClient")) return false;
  ResponseInfo* psResponse = sItem.psResponse;
  if (psResponse->nState.load() == rpc::kDone) {  // given up while it waited: never send it
    std::free(sItem.lpMessage);
    rpc::ReleaseResponse(psResponse);
    return false;
  }
  if (NotUsable(s->pcSocket->Select(0, 0))) {
    std::free(sItem.lpMessage);
    rpc::MoveState(psResponse, rpc::kQueued, rpc::kNotUsable);
    rpc::ReleaseResponse(psResponse);
    return false;
  }
  int nWritten = s->pcSocket->Write(sItem.lpMessage, sItem.nLength, TransferTimeout(sItem.nLength));
  MarkSent(s, tNow);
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

int InHand(const IFSession* s) { return s->nInEnd - s->nInStart; }

// What step 3 finds for this round.
enum class Traffic {
  kNone,       // nothing to read, within the wait if there was one
  kNotUsable,  // the look found the connection unusable
  kReadable,   // bytes of a message are in hand
  kLost,       // the connection closed or failed as it was read
};

// What a receive into the empty buffer (CLibSocket::ReadSome, not -2) brought.
Traffic Took(IFSession* s, int nRead) {
  if (nRead <= 0) return Traffic::kLost;
  s->nInEnd = nRead;
  return Traffic::kReadable;
}

// Step 3 up to the message. Bytes still in hand from an earlier receive come first. A round
// awaiting the reply to its request (psAwaited) waits for it in the receive; only when nothing
// came does it look at the connection, and it tells its caller so. Other rounds look first,
// waiting up to 1 ms when bMayWait (W >= 0), and take what the look found readable. Each
// receive takes what has arrived into the receive buffer in one call.
Traffic Receive(IFSession* s, rpc::Awaited* psAwaited, bool bMayWait) {
  if (InHand(s) > 0) return Traffic::kReadable;
  rpc::ForgetReceived(s);  // an empty buffer starts over at its beginning
  if (psAwaited != nullptr && psAwaited->psResponse->nState.load() == rpc::kSent && s->pcSocket->IsClient()) {
    int nRead = s->pcSocket->ReadSome(s->lpInBuffer, rpc::kReceiveBufferSize, rpc::kReplyWaitMs);
    if (nRead != -2) return Took(s, nRead);
    // The server is slow to answer: a log line the caller held until its result line
    // (liblog::WriteLogHeld) is written now rather than when the wait ends, and the caller
    // waits on without the dispatch lock, so other threads may use the session meanwhile.
    liblog::FlushHeldLine();
    psAwaited->bWaitedInVain = true;
    bMayWait = false;  // this round has had its wait
  }
  // The look waits in poll(), which keeps to the millisecond; a receive time-out would last a
  // whole clock tick (10 ms on many kernels) for every idle round of a dispatcher with W >= 0.
  const int nLook = s->pcSocket->Select(0, bMayWait ? 1 : 0);
  if (NotUsable(nLook)) return Traffic::kNotUsable;
  if (nLook != 1) return Traffic::kNone;
  int nRead = s->pcSocket->ReadSome(s->lpInBuffer, rpc::kReceiveBufferSize, 0);
  return nRead == -2 ? Traffic::kNone : Took(s, nRead);
}

// Step 3 once bytes are in hand: one whole message, completed from the connection when only
// part of it came (a header within 1 second, a body within its transfer time-out). Returns
// false when the connection must be treated as lost (the stream can no longer be trusted).
bool ReadOneMessage(IFSession* s, Received* psReceived) {
  if (InHand(s) < rpc::kHeaderSize) {
    const int nHave = InHand(s);
    std::memmove(s->lpInBuffer, s->lpInBuffer + s->nInStart, static_cast<size_t>(nHave));
    s->nInStart = 0;
    s->nInEnd = nHave;
    int nRead = s->pcSocket->Read(s->lpInBuffer + nHave, rpc::kHeaderSize - nHave, 1);
    if (nRead == -2) {
      // Part of a header may have been consumed: the next bytes would be read out of step.
      LogLink(s, "%s::%s(Header Packet) HostIP=[%s], ServicePort=[%d]", RPC_ERR_PROTOCOL);
      return false;
    }
    if (nRead != rpc::kHeaderSize - nHave) return false;
    s->nInEnd = rpc::kHeaderSize;
  }
  RPCHeader sHeader;
  libRPC_Message_UnpackHeader(s->lpInBuffer + s->nInStart, &sHeader);
  if (sHeader.usSTX != rpc::kSTX) {
    LogLink(s, "%s::%s Invalid STX !!! HostIP=[%s], ServicePort=[%d]", RPC_ERR_PROTOCOL);
    s->nInStart += rpc::kHeaderSize;  // the 24 bytes are dropped; the stream goes on after them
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
  const int nTaken = std::min(nTotal, InHand(s));
  std::memcpy(lpBuffer, s->lpInBuffer + s->nInStart, static_cast<size_t>(nTaken));
  s->nInStart += nTaken;
  if (nTaken < nTotal) {
    int nRead = s->pcSocket->Read(lpBuffer + nTaken, nTotal - nTaken, TransferTimeout(sHeader.nBodyLength));
    if (nRead != nTotal - nTaken) {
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
void KeepAlive(IFSession* s, bool bLostThisRound, std::uint64_t tNow) {
  if (!KeepAliveDue(s, tNow)) return;
  if (s->bConnected) {
    SendHeartbeat(s);
    MarkSent(s, tNow);
  } else if (s->bReconnect && !bLostThisRound) {
    if (s->pcSocket->Reconnect() > 0) {
      rpc::ForgetReceived(s);
      s->bConnected = 1;
      if (s->pfnNewSocket != nullptr) s->pfnNewSocket(s, nullptr, s->pUserData);
    }
    MarkSent(s, platform::TickMs());  // a connect may take long: the next try counts from its end
  }
}

// Step 5: time out one overdue request and release one finished record; while disconnected,
// every pending request learns that the connection closed.
void MaintainTable(IFSession* s, std::uint64_t tNow) {
  if (!s->bConnected) {
    for (int i = 0, nSeen = 0; i < rpc::kDispatchSlots && nSeen < s->nTableCount; ++i) {
      ResponseInfo* psResponse = s->psDispatchTable[i];
      if (psResponse == nullptr) continue;
      ++nSeen;
      rpc::MoveState(psResponse, rpc::kSent, rpc::kClosed);
    }
    return;
  }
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

// Rounds as libRPC_DispatchEvent runs them. With psAwaited (a synchronous call's record), a
// round waits up to kReplyWaitMs for the reply while the record is sent, as a dispatcher with
// W >= 0 waits for any traffic.
int DispatchForClient(IFSession* s, int nMaxTransactions, int nMaxIdlePolls, rpc::Awaited* psAwaited) {
  int nTransactions = 0, nIdle = 0;
  while (true) {
    s->pcDispatchLock->Lock();
    // One reading of the clock serves the round: its send time, heartbeat and time-outs.
    const std::uint64_t tNow = platform::TickMs();
    if (SendOneRequest(s, tNow)) ++nTransactions;
    Received sReceived;
    bool bLost = false;
    switch (Receive(s, psAwaited, nMaxIdlePolls >= 0)) {
      case Traffic::kReadable:
        ++nTransactions;
        s->bConnected = 1;
        bLost = !ReadOneMessage(s, &sReceived);
        break;
      case Traffic::kLost:
        ++nTransactions;
        bLost = true;
        break;
      case Traffic::kNone:
        ++nIdle;
        break;
      case Traffic::kNotUsable:
        s->bConnected = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++nIdle;
        break;
    }
    if (bLost) {
      s->bConnected = 0;
      rpc::ForgetReceived(s);
    }
    KeepAlive(s, bLost, tNow);
    MaintainTable(s, tNow);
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

int Dispatch(IFSession* psIFSession, int nMaxTransactions, int nMaxIdlePolls, rpc::Awaited* psAwaited) {
  RPC_ASSERT(psIFSession != NULL);
  RPC_ASSERT(psIFSession->pcSocket != NULL);
  RPC_ASSERT(psIFSession->pcReqeustQueue != NULL);
  RPC_ASSERT(psIFSession->pcDispatchLock != NULL);
  RPC_ASSERT(psIFSession->psDispatchTable != NULL);
  RPC_ASSERT(psIFSession->lpInBuffer != NULL);
  if (psIFSession->bServer == psIFSession->bClient) {
    rpc::LogError("%s::%s", "libRPC_DispatchEvent", rpc::ErrorText(RPC_ERR_ROLE));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return RPC_ERR_ROLE;
  }
  return DispatchForClient(psIFSession, nMaxTransactions, nMaxIdlePolls, psAwaited);
}

}  // namespace

int libRPC_DispatchEvent(IFSession* psIFSession, int nMaxTransactions, int nMaxIdlePolls) {
  return Dispatch(psIFSession, nMaxTransactions, nMaxIdlePolls, nullptr);
}

int rpc::DispatchAwaiting(IFSession* psIFSession, Awaited* psAwaited) {
  return Dispatch(psIFSession, -1, -1, psAwaited);
}
