// The web board's server: the page, the JSON state endpoint and the viewers' WebSockets on
// one port, on Qt's own HTTP server and its WebSocket upgrade, run by the console's event
// loop. Every request must carry the token, a WebSocket's upgrade included; without it the
// answer is 403, nothing of the state is sent, and the operation log gets a line.
//
// A viewer gets the full state when it connects and then every message given to Broadcast.
// Sending never waits: a viewer whose unsent bytes pass the limit is not reading and is
// dropped. At most maxViewers watch at once; the next page or WebSocket gets 503.
//
// The server lives in the module vantrik-web.so (board_module.cc), which the console loads
// only when the board is enabled, so that a console without one carries none of Qt's network
// libraries. The caller owns the server and deletes it before it unloads the module.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <string>

namespace vantrik {

constexpr int kBoardStarted = 0;
constexpr int kBoardPortInUse = -1;
constexpr int kBoardListenFailed = -2;

struct BoardServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port (tests)
  std::string token;
  int maxViewers = 50;
  qint64 maxUnsentBytes = 4 * 1024 * 1024;
  std::function<QByteArray()> fullState;          // for a new viewer and the JSON endpoint
  std::function<void(const std::string&)> log;    // one operation log line, UTF-8
};

class BoardServer {
 public:
  virtual ~BoardServer() = default;
  // kBoardStarted, or kBoardPortInUse / kBoardListenFailed with *error the reason (UTF-8).
  virtual int Start(std::string* error) = 0;
  virtual void Broadcast(const QByteArray& message) = 0;
  virtual int Viewers() const = 0;
  virtual int Port() const = 0;
};

// The module's one entry point. The server is the caller's.
extern "C" BoardServer* VantrikBoardServerNew(const BoardServerOptions* options);
using BoardServerNewFn = BoardServer* (*)(const BoardServerOptions*);
inline constexpr const char* kBoardServerNewSymbol = "VantrikBoardServerNew";

}  // namespace vantrik
