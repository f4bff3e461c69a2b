// The inside of CLibRPC_Server, shared by its source files.
//
// Locking: `mutex` guards the client table's output side (outgoing bytes, the closing mark),
// the pending events, the ack queue and the event transaction counter. A client's input side
// (its frame reader) and every socket close belong to the loop's thread alone. Handlers are
// called with no lock held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "CLibRPC_Server.h"
#include "rpc_format.h"
#include "rpc_server_frame.h"

namespace rpcserver {

// Refuse to hold more than this for a client that does not read: it is dropped instead.
inline constexpr size_t kMaxPendingOutput = 64u * 1024u * 1024u;

struct Client {
  int nId = 0;
  int nSocket = -1;
  char szAddress[64] = {};
  FrameReader cReader;     // loop thread only
  std::string strOut;      // bytes not yet sent (under the mutex)
  bool bClosing = false;   // close at the end of the round (under the mutex)
  std::map<int, std::string> pendingEvents;  // fired, not yet acknowledged: id -> name
};

struct CLibRPC_Server::Impl {
  IFFormat* psFormat = nullptr;
  std::unordered_map<std::string, PropertyGetHandler> propertyGet;
  std::unordered_map<std::string, PropertySetHandler> propertySet;
  std::unordered_map<std::string, MethodHandler> methods;
  MessageObserver pfnObserver;
  ClientHandler pfnConnected;
  ClientHandler pfnClosed;
  AckHandler pfnAck;

  int nListenSocket = -1;
  int nWakeSocket = -1;    // eventfd: wakes the loop when another thread queued work
  int nPort = 0;

  mutable std::mutex mutex;
  std::condition_variable cvAck;
  std::map<int, std::unique_ptr<Client>> clients;
  std::deque<EventAck> acks;
  int nNextClientId = 1;
  int nEventTransaction = 0;

  std::thread cThread;
  std::atomic<bool> bRunning{false};
  std::atomic<bool> bStop{false};
  std::atomic<std::thread::id> loopThread;

  // Events fired by a handler go out after its reply: while a handler runs on the loop thread,
  // they wait here (client id, message).
  std::atomic<bool> bInHandler{false};
  std::vector<std::pair<int, std::string>> staged;

  ~Impl();
  int Round(int nTimeoutMs);
  int Accept();
  int AddClient(int nSocket, const char* lpAddress);
  bool ReadClient(Client* psClient);
  // Handles one whole message of a client; returns false when the client must be dropped.
  bool HandleMessage(Client* psClient, const std::string& strMessage);
  void HandleRequest(Client* psClient, const RPCHeader& sHeader, const std::string& strMessage);
  void HandleAck(Client* psClient, const RPCHeader& sHeader);
  // Queues a message for a client and tries to send at once (takes the mutex).
  void Queue(int nClientId, const char* lpBytes, int nLength);
  void QueueLocked(Client* psClient, const char* lpBytes, int nLength);
  void FlushLocked(Client* psClient);
  void CloseMarked();
  void Wake();
};

}  // namespace rpcserver
