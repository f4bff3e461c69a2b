// The web board's server side (board_server.h) as a Qt object: the HTTP server, the
// WebSocket viewers, the token and the limits. Made by the module's entry point, or directly
// by the tests and the bench, which link it in.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "web/board_server.h"

class QTcpServer;
class QWebSocket;
class QHttpServerRequest;

namespace vantrik {

class BoardHttp;

class BoardServerImpl : public QObject, public BoardServer {
  Q_OBJECT
 public:
  explicit BoardServerImpl(const BoardServerOptions& options);
  ~BoardServerImpl() override;

  int Start(std::string* error) override;
  void Broadcast(const QByteArray& message) override;
  int Viewers() const override { return static_cast<int>(viewers_.size()); }
  int Port() const override;

  // What one HTTP request gets: status, content type, body. A WebSocket upgrade (`upgrade`)
  // let through gets 101 and nothing else.
  struct Reply {
    int status = 200;
    QByteArray type;
    QByteArray body;
  };
  Reply Answer(const QHttpServerRequest& request, bool upgrade);

 private:
  void TakeWebSockets();
  void Drop(QWebSocket* viewer, const std::string& why);
  void Refused(const std::string& line);
  void Log(const std::string& line) const;

  BoardServerOptions options_;
  std::unique_ptr<BoardHttp> http_;
  QTcpServer* tcp_ = nullptr;  // owned by http_
  std::vector<QWebSocket*> viewers_;  // owned; deleted later once dropped or gone
  QByteArray page_;
  // Refusals are logged ten a minute at most, so a prober cannot fill the operation log.
  qint64 refusalMinute_ = 0;
  int refusalLines_ = 0;
  int refusalsUnlogged_ = 0;
};

}  // namespace vantrik
