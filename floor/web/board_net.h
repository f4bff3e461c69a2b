// The web board's network side: one thread of its own that accepts, reads, answers and writes
// every connection of the board's port (epoll over non-blocking sockets), so that whatever
// reaches the port costs the console's GUI thread nothing but the rare log line and the full
// state a viewer with the token asks for.
//
// It holds the limits a port open to a network needs: the request head's size and the time it
// may take, no request body, connections in all and per address (a connection that has sent
// nothing gives way to a new one first, one whose request or handshake has stalled next, a
// kept-alive one last), unsent bytes per client, RFC 6455's handshake and frame rules, and
// descriptors (never more than half the process's limit). No connection holds the thread: a
// client's next request is read only once its last answer has gone to the kernel, and each
// connection gets a bounded share of every turn of the loop.
//
// The caller's thread owns the object; the network thread owns every connection. The caller
// hands over bytes (a change for the viewers, the full state it was asked for) as QByteArray,
// whose shared, read-only storage the network thread frames once and queues to every viewer.
// The hooks are called on the network thread: they must only post to the caller's thread.
// With a certificate every connection is TLS (OpenSSL), its handshake within the head's time.
#pragma once

#include <QByteArray>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/board_server.h"

struct ssl_ctx_st;

namespace vantrik {

struct BoardNetHooks {
  std::function<void(const std::string& line)> log;  // an operation log line, UTF-8
  std::function<void()> wantState;                   // call SetState soon with the full state
  std::function<void(int viewers)> viewers;          // the number of viewers changed
};

class BoardNet {
 public:
  BoardNet(const BoardServerOptions& options, const BoardNetHooks& hooks, const QByteArray& page);
  ~BoardNet();  // stops the thread and closes every connection
  BoardNet(const BoardNet&) = delete;
  BoardNet& operator=(const BoardNet&) = delete;

  // Binds and listens on the caller's thread, then starts the network thread.
  // kBoardStarted, or kBoardPortInUse / kBoardListenFailed with *error the reason.
  int Start(std::string* error);
  int Port() const { return port_; }
  int ConnectionCap() const { return cap_; }

  // Any thread. A change for every viewer; the full state asked for by wantState.
  void Broadcast(const QByteArray& message);
  // `generation` is the count of StateChanged calls when the state was read.
  void SetState(const QByteArray& state, unsigned long long generation);
  void StateChanged() { ++generation_; }
  // Any thread: the caller's documents (board_server.h) and the traffic so far.
  void SetDocument(const std::string& path, int status, const QByteArray& type, const QByteArray& body, bool open);
  BoardTraffic Traffic() const { return {bytesSent_.load(), viewersDropped_.load()}; }
  unsigned long long Generation() const { return generation_.load(); }

 private:
  struct Conn;
  struct Document {
    std::string path;
    int status = 200;
    QByteArray type, body;
    bool open = false;
  };
  // A copy of the document at `path` (open ones only when `open`); false when there is none.
  bool FindDocument(const std::string& path, bool open, Document* found);
  struct Command {
    enum Kind { kBroadcast, kState, kStop } kind;
    QByteArray bytes;
    unsigned long long generation = 0;
  };

  void Post(Command command);
  void Run();
  void TakeCommands();
  void Accept();
  void Admit(int fd, const std::string& peer);
  bool Evict(const std::string* peer);
  void OnEvent(Conn* c, unsigned events);
  void ReadFrom(Conn* c);
  void Process(Conn* c);
  void ProcessHttp(Conn* c);
  void ProcessFrames(Conn* c);
  // The frame of the full state read last as viewer `c` takes it.
  const QByteArray& StateFrame(const Conn* c);
  void Answer(Conn* c, const struct HttpHead& head);
  void Upgrade(Conn* c, const struct HttpHead& head);
  // The body goes only when the request was not a HEAD (Conn::headOnly).
  void Reply(Conn* c, int status, const QByteArray& type, const QByteArray& body, bool keepAlive,
             const QByteArray& extra = {});
  void Refuse(Conn* c, int status, const QByteArray& text);
  // False when `bytes` more would pass the unsent limit: the connection is then closed.
  bool Fits(Conn* c, qint64 bytes);
  bool Queue(Conn* c, const QByteArray& bytes);  // Fits, then Push
  void Push(Conn* c, const QByteArray& bytes);
  void Flush(Conn* c);
  void Pong(Conn* c, const std::string& payload);
  void MessageDone(Conn* c);
  // Whether the connection's bytes are read now: not while its answers wait unsent, nor while
  // what it sent before is still to be worked through.
  bool Reading(const Conn* c) const;
  void MarkReady(Conn* c);
  void RunReady();
  // Whether `c` may do one more piece of work (an answer, a frame) in this turn, `most` in all;
  // when not, it is marked to go on in the next turn.
  bool MayWork(Conn* c, int most);
  void CloseFrame(Conn* c, int code);
  void ServeState(const QByteArray& state, unsigned long long generation);
  void AskState();
  void Watch(Conn* c);
  void Close(Conn* c, const std::string& why = {});
  void Sweep();
  void Refused(const std::string& line);
  void Log(const std::string& line) const;
  void SetListening(bool on);
  bool LoadTls(std::string* error);
  long Receive(Conn* c, char* buf, std::size_t size);
  long TlsWait(Conn* c, int result);
  static long long NowMs();

  BoardServerOptions options_;
  BoardNetHooks hooks_;
  QByteArray page_;
  int listen_ = -1;
  int wake_ = -1;   // eventfd: commands are waiting
  int epoll_ = -1;
  int port_ = 0;
  ssl_ctx_st* tls_ = nullptr;  // owned; null: plain HTTP
  int cap_ = 0;        // connections at most
  int perAddress_ = 0; // connections per address that have not yet been answered
  std::thread thread_;

  std::mutex mutex_;
  std::vector<Command> commands_;  // guarded by mutex_

  // The network thread's own.
  std::vector<std::unique_ptr<Conn>> conns_;
  std::vector<Conn*> ready_;  // work left over from a turn, done in the next one
  unsigned long long turn_ = 0;
  unsigned long long nextId_ = 2;  // 0 the listening socket, 1 the eventfd
  int viewers_ = 0;
  int viewersWaiting_ = 0;  // upgraded, waiting for the full state
  bool stateAsked_ = false;
  std::atomic<unsigned long long> generation_{0};  // any thread
  std::atomic<unsigned long long> bytesSent_{0};
  std::atomic<unsigned long long> viewersDropped_{0};
  std::mutex documentsMutex_;
  std::vector<Document> documents_;  // guarded by documentsMutex_; a handful at most
  QByteArray state_;        // the last full state read, and of which generation
  unsigned long long stateGeneration_ = 0;
  QByteArray stateFrame_;   // the same as a viewer's first frame
  QByteArray stateFrameZ_;  // compressed, for the viewers that agreed to it; made when one asks
  bool haveState_ = false;
  bool listening_ = true;
  long long resumeAt_ = 0;
  long long lastSweep_ = 0;
  long long released_ = 0;  // bytes closed connections held since the allocator was last trimmed
  long long refusalMinute_ = 0;
  int refusalLines_ = 0;
  int refusalsUnlogged_ = 0;
};

}  // namespace vantrik
