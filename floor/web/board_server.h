// The web board's server: the page, the JSON state endpoint and the viewers' WebSockets on
// one port. Its network side runs on a thread of its own (board_net.h), so nothing a client
// sends is read or parsed on the console's GUI thread; the console's thread only makes the
// messages and, when a viewer or a script with the token asks, the full state. Every request
// must carry the token, a WebSocket's upgrade included; without it the answer is 403, nothing
// of the state is sent, and the operation log gets a line.
//
// A viewer gets the full state when it connects and then every message given to Broadcast.
// Sending never waits: a viewer or client whose unsent bytes pass the limit is not reading and
// is dropped. At most maxViewers watch at once; the next page or WebSocket gets 503.
//
// The server lives in the module vantrik-web.so (board_module.cc), which the console loads
// only when the board is enabled, so that a console without one carries none of it. The
// caller owns the server, calls it from its own thread and deletes it (which stops the
// network thread) before it unloads the module. fullState and log are called on the caller's
// thread, from its event loop.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <string>

namespace vantrik {

constexpr int kBoardStarted = 0;
constexpr int kBoardPortInUse = -1;
constexpr int kBoardListenFailed = -2;
constexpr int kBoardTlsFailed = -3;  // the certificate or its key cannot be used

struct BoardServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port (tests)
  std::string token;
  int maxViewers = 50;
  qint64 maxUnsentBytes = 1024 * 1024;  // per viewer and per HTTP client, then it is dropped
  int maxConnections = 0;               // 0: 4 × maxViewers + 16; never over half the descriptors
  int maxPerAddress = 0;                // 0: a quarter of the connections (at least 8)
  int maxHeadBytes = 8 * 1024;          // request line and header fields
  int headTimeoutMs = 10000;            // for a request head, and for an idle kept-alive connection
  // A viewer that does not ask for the lean changes ("lean=1" in its query: a page loaded from
  // an older console, open since) gets the full state instead, at most this often.
  int fullEveryMs = 5000;
  std::string certFile;                 // PEM certificate (chain) and key: HTTPS and WSS
  std::string keyFile;
  std::function<QByteArray()> fullState;          // for a new viewer and the JSON endpoint
  std::function<void(const std::string&)> log;    // one operation log line, UTF-8
};

// What the network side has done so far, for a service's figures.
struct BoardTraffic {
  unsigned long long bytesSent = 0;       // to every client, answers and frames
  unsigned long long viewersDropped = 0;  // viewers closed for not reading what they were sent
};

class BoardServer {
 public:
  virtual ~BoardServer() = default;
  // kBoardStarted, or kBoardPortInUse / kBoardListenFailed / kBoardTlsFailed with *error the
  // reason (UTF-8).
  virtual int Start(std::string* error) = 0;
  virtual void Broadcast(const QByteArray& message) = 0;
  // Something the state shows has changed: the next /state must read it again. Until then the
  // last state read answers every /state, so a script asking in a loop costs nothing more.
  virtual void StateChanged() = 0;
  virtual int Viewers() const = 0;
  virtual int Port() const = 0;
  // A document the caller keeps current at `path` (e.g. "/metrics"), answered as it was last
  // set with `status`, `type` and `body`. `open`: answered without the token (a health check
  // that shows nothing of the board); else it needs the token as every other path does.
  virtual void SetDocument(const std::string& path, int status, const QByteArray& type, const QByteArray& body,
                           bool open) = 0;
  virtual BoardTraffic Traffic() const = 0;
};

// The module's one entry point. The server is the caller's.
extern "C" BoardServer* VantrikBoardServerNew(const BoardServerOptions* options);
using BoardServerNewFn = BoardServer* (*)(const BoardServerOptions*);
inline constexpr const char* kBoardServerNewSymbol = "VantrikBoardServerNew";

}  // namespace vantrik
