// CLibRPC_Server: the serving end of the RPC protocol, for tools (the CTI server simulator) and
// tests. It is kept apart from the client session: the control never serves.
//
// It parses the same interface script as its clients, listens on one TCP address, accepts any
// number of clients and reads whole messages from each (24-byte big-endian header, body of at
// most rpc::kMaxBodyLength bytes). Requests are answered by the handlers registered per
// declared name; where none is registered, a property read gets the value declared in the
// script (with the request's result field), a method call and a property set get -10029.
// Heartbeats are ignored. Events are fired to one client or to all, and their
// acknowledgements are reported through a callback and a queue.
//
// Threads: the poll loop runs either on the server's own thread (Start/Stop) or on the caller's
// thread, one round per Pump call; never both. Handlers and observers run on the loop's thread,
// without any lock held, so they may fire events, send bytes or close clients. FireEvent,
// SendRaw, CloseClient, the ack queue and the client list may be used from any thread. Handlers
// are registered before the loop first runs.
//
// Ownership: the server owns its parsed script, its sockets and every buffer. Data and Params
// given to FireEvent stay the caller's. A handler's output Data and Params belong to the server,
// which packs and releases them after the handler returns; a handler's input Params are released
// by the server after the handler returns.
//
// Every operation returns an integer code (1 success, libRPC codes for failures); nothing throws.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "libRPC.h"

namespace rpcserver {

inline constexpr int kAllClients = -1;

// What a handler learns about the request it answers.
struct Request {
  int nClientId;
  int nTransactionId;
  int nResult;          // the request's own result field
  const char* lpName;   // the declared name
};

// One acknowledgement of a fired event.
struct EventAck {
  int nClientId;
  int nTransactionId;
  int nResult;                          // the result field the client sent back
  char szEventName[RPC_MAX_NAME + 1];   // the event it acknowledges; empty when none was pending
};

// What the loop does with a received message, as decided by the observer.
enum class Verdict {
  kHandle,   // answer it as usual
  kIgnore,   // drop it without an answer
  kDrop,     // close the client's connection without answering
};

// psValue holds a copy of the declared value; the handler may replace it. Returns the reply's
// result field.
using PropertyGetHandler = std::function<int(const Request& sRequest, Data* psValue)>;
// psValue is the value the client sent. Returns the acknowledgement's result field.
using PropertySetHandler = std::function<int(const Request& sRequest, Data* psValue)>;
// psIn holds the client's IN parameters; psReturn starts as the declared return type without a
// value and psOut empty. Returns the reply's result field.
using MethodHandler = std::function<int(const Request& sRequest, Params* psIn, Data* psReturn, Params* psOut)>;
// Sees every whole message received with a good header (heartbeats and acknowledgements too),
// before it is handled. lpName is the message's name when it has one, else "".
using MessageObserver = std::function<Verdict(int nClientId, const RPCHeader& sHeader, const char* lpName)>;
using ClientHandler = std::function<void(int nClientId, const char* lpAddress)>;
using AckHandler = std::function<void(const EventAck& sAck)>;

class CLibRPC_Server {
 public:
  CLibRPC_Server();
  // Stops the loop's thread and closes every connection and the listener.
  ~CLibRPC_Server();
  CLibRPC_Server(const CLibRPC_Server&) = delete;
  CLibRPC_Server& operator=(const CLibRPC_Server&) = delete;

  // Parses the interface script: 1 or the parser's code.
  int SetScript(const char* lpScriptSource);

  // 1, or -10011 / -10012 when the name is not declared.
  int OnPropertyGet(const char* lpName, PropertyGetHandler pfnHandler);
  int OnPropertySet(const char* lpName, PropertySetHandler pfnHandler);
  int OnMethod(const char* lpName, MethodHandler pfnHandler);
  void SetMessageObserver(MessageObserver pfnObserver);
  void SetClientHandlers(ClientHandler pfnConnected, ClientHandler pfnClosed);
  void SetAckHandler(AckHandler pfnHandler);

  // Listens on a numeric address ("127.0.0.1", "::1", "0.0.0.0", "::"; null, "" or "any" for
  // every address of both families) and port (0 picks a free one; see GetPort). 1 or -10025.
  int Listen(const char* lpAddress, int nPort);
  int GetPort() const;

  // Runs the loop on the server's own thread until Stop. 1, or -10026 without a listener, or
  // -10020 when it already runs.
  int Start();
  void Stop();
  // One round on the caller's thread: waits up to nTimeoutMs for traffic, accepts, reads and
  // answers what has arrived whole, sends what is pending. Returns how many connections had
  // traffic, or -10020 while the server's own thread runs.
  int Pump(int nTimeoutMs);

  // Treats an already connected stream socket as a client (the server owns it from now on).
  // Returns the client id, or a negative code.
  int AdoptSocket(int nSocket);

  // Fires an event to one client or to kAllClients: E/F with the server's next transaction id
  // and nResult. Returns that id (> 0); -10013 for an event the script does not declare;
  // -10028 when no such client is connected (none at all, for kAllClients). Called from a
  // handler, the event follows that handler's reply on the wire, or goes ahead of it with
  // bAheadOfReply: a client that closes its session on the answer (a refused login) still
  // reads the event while it waits for that answer.
  int FireEvent(int nClientId, const char* lpEventName, Params* psIn, int nResult, bool bAheadOfReply = false);
  // Acknowledgements received, oldest first. TakeAck: 1 when one was taken, 0 when none waits.
  // WaitAck waits up to nTimeoutMs (pumping the loop itself when no thread runs it).
  int TakeAck(EventAck* psAck);
  int WaitAck(EventAck* psAck, int nTimeoutMs);

  // Queues bytes as they are (fault injection). 1, or -10028 for an unknown client.
  int SendRaw(int nClientId, const char* lpBytes, int nLength);
  // Closes a client's connection at the end of the loop's current (or next) round. 1 or -10028.
  int CloseClient(int nClientId);
  std::vector<int> GetClients() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace rpcserver
