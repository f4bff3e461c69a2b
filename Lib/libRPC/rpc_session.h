// The client session: its connection, request queue, dispatch table and timers.
//
// A synchronous caller allocates a response record, queues it with its message and waits for
// the record's state to become final. The record has two owners, the caller and the library;
// each drops its share once (rpc::ReleaseResponse), and the last one frees the record and its
// reply. So a record that never reached the dispatch table, or that the caller abandoned while
// it was still queued, is freed exactly once and never sent after it was given up.
//
// What the session receives goes into its receive buffer, as much as has arrived in one system
// call; a round hands on one whole message from it, so a reply that comes with the start of
// the next message costs one read, and the next round takes that message without a look at
// the connection being needed to find it. A message larger than the buffer holds is finished
// in a buffer of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "CLibSocket.h"
#include "CLibUtil_MyMutex.h"
#include "CLibUtil_MyQueue.h"
#include "libRPC.h"
#include "rpc_format.h"

namespace rpc {

enum ResponseState {
  kQueued = 0,
  kSent = 1,
  kReplied = 3,
  kTimedOut = 4,
  kClosed = 5,
  kNotUsable = 6,
  kSendError = 7,
  kTableFull = 8,
  kDone = 10,
};

inline constexpr int kDispatchSlots = 1024;
inline constexpr int kQueueCapacity = 1024;
inline constexpr int kReplyTimeoutSec = 180;
inline constexpr int kKeepAliveSec = 30;      // heartbeat, and the reconnect interval
// The largest body a session accepts: a header announcing more (or a negative length) cannot
// be trusted and ends the connection.
inline constexpr int kMaxBodyLength = 8 * 1024 * 1024;
// What one receive takes at most: a reply with a hundred agent records fits; a larger message
// is finished in a buffer of its own.
inline constexpr int kReceiveBufferSize = 16 * 1024;
// How long a synchronous call's round waits for its reply to start arriving before it runs the
// next round (its heartbeat, time-outs and table upkeep). It is the socket's receive time-out,
// which the system rounds up to its clock tick (up to 10 ms); a reply ends the wait at once.
inline constexpr int kReplyWaitMs = 1;

struct ResponseInfo {
  std::atomic<int> nState;
  int nTransactionId;
  int nTimeout;             // seconds
  std::uint64_t tQueuedMs;  // monotonic
  int nSize;
  char* lpBuffer;           // the reply, header included, network order
  std::atomic<int> nOwners;
};

// One element of the request queue, copied by value.
struct sQueue {
  ResponseInfo* psResponse;
  int nClientId;     // serving end only
  void* psClient;    // serving end only
  int nLength;
  char* lpMessage;
};

ResponseInfo* NewResponse(int nTransactionId);
void ReleaseResponse(ResponseInfo* psResponse);

// A synchronous call's record as its rounds wait for the reply, owned by the call.
struct Awaited {
  const ResponseInfo* psResponse;
  bool bWaitedInVain = false;  // a round's wait ended with nothing read: the server is slow
};

// libRPC_DispatchEvent(s, -1, -1) for a synchronous call awaiting psAwaited->psResponse: one
// round that, once the record is sent and nothing is there to read yet, waits up to
// kReplyWaitMs for the reply with the dispatch lock held, instead of returning so that its
// caller pauses. A wait that ends without traffic sets bWaitedInVain (the call then pauses
// between plain rounds, without the lock, as long as the server takes) and writes the log
// line held by the caller (liblog::WriteLogHeld).
int DispatchAwaiting(IFSession* s, Awaited* psAwaited);

// Drops what was received and not handed on: it belongs to a connection that has gone.
void ForgetReceived(IFSession* s);

// Sets a new state unless the caller has already given the record up.
inline bool MoveState(ResponseInfo* psResponse, int nFrom, int nTo) {
  return psResponse->nState.compare_exchange_strong(nFrom, nTo);
}

}  // namespace rpc

struct IFSession {
  IFFormat* psRefIFFormat;
  std::atomic<int> nTransactionCounter;
  CLibUtil_MyMutex* pcDispatchLock;
  char szDispatchLockName[128];
  rpc::ResponseInfo** psDispatchTable;
  int nTableCount;  // occupied slots, so that an idle table costs nothing to look through
  int bServer;
  int bClient;
  std::atomic<int> bConnected;
  int bReconnect;
  CLibSocket* pcSocket;
  int nServicePort;
  char szHost[RPC_MAX_NAME + 1];
  // Last request, heartbeat or reconnect attempt; "never" until the first, so the first round
  // after connecting sends a heartbeat at once.
  bool bSentOnce;
  std::uint64_t tLastSendMs;
  CLibUtil_MyQueue* pcReqeustQueue;
  char szRequestQueueName[128];
  // Received and not yet handed on: the bytes from nInStart to nInEnd of lpInBuffer
  // (kReceiveBufferSize bytes), guarded by the dispatch lock.
  char* lpInBuffer;
  int nInStart;
  int nInEnd;
  PFN_SOCKET_HANDLER pfnNewSocket;
  PFN_SOCKET_HANDLER pfnTermClient;
  void* pUserData;
};
