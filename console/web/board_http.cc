/*
 * Serves the web board. A QAbstractHttpServer subclass sends every request to
 * BoardServerImpl::Answer, which checks the token before anything else, then the method, the
 * viewer limit and the path, and returns status, type and body; the subclass writes that with
 * fixed headers. Upgrades Answer passes with 101 go to Qt, which raises newWebSocketConnection;
 * TakeWebSockets checks the token and limit again, sends the full state and keeps the socket in
 * viewers_. Broadcast sends each message to every viewer and drops any whose unsent backlog would
 * pass maxUnsentBytes. Start must run before anything is served.
 */
#include "web/board_http.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QWebSocket>
#include <algorithm>

#include "settings/log_text.h"
#include "web/board_token.h"

namespace vantrik {

// Every request comes here whatever its path, so that none passes without the token check.
class BoardHttp : public QAbstractHttpServer {
 public:
  // The owner is not owned; it holds this object through http_.
  explicit BoardHttp(BoardServerImpl* owner) : owner_(owner) {}

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // Header value compared case-insensitively.
    const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    const BoardServerImpl::Reply reply = owner_->Answer(request, upgrade);
    // An upgrade let through must find the socket untouched: Qt hands it to its WebSocket
    // server once this returns true. One refused gets its answer, and false closes it.
    if (upgrade && reply.status == 101) return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    // Every answer, errors included, carries the same headers; the policy lets only inline script
    // and style run and allows connections only to the page's own origin.
    responder.write(reply.body,
                    {{"Content-Type", reply.type},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"X-Frame-Options", "DENY"},
                     {"Referrer-Policy", "no-referrer"},
                     {"Content-Security-Policy",
                      "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                      "connect-src 'self'; base-uri 'none'; form-action 'none'"}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return !upgrade;
  }
  // Empty: answers are written in handleRequest, so nothing more is sent when it returns false.
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  BoardServerImpl* owner_;
};

namespace {

const QByteArray kText = "text/plain; charset=utf-8";

}  // namespace

BoardServerImpl::BoardServerImpl(const BoardServerOptions& options) : options_(options) {
  // If the resource cannot be opened page_ stays empty and "/" answers 200 with an empty body.
  QFile page(QStringLiteral(":/vantrik/web/board.html"));
  if (page.open(QIODevice::ReadOnly)) page_ = page.readAll();
}

BoardServerImpl::~BoardServerImpl() {
  for (QWebSocket* v : viewers_) {
    // Disconnected first, so the erase handler cannot change viewers_ while this loop walks it.
    v->disconnect(this);
    v->abort();
    delete v;
  }
}

// Zero while not listening, including after a failed Start.
int BoardServerImpl::Port() const { return tcp_ != nullptr ? tcp_->serverPort() : 0; }

void BoardServerImpl::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

// error is written only on failure. The TCP server is a child of http_, so resetting http_ frees
// both, and a null tcp_ makes Port return 0.
int BoardServerImpl::Start(std::string* error) {
  http_ = std::make_unique<BoardHttp>(this);
  tcp_ = new QTcpServer(http_.get());
  const QHostAddress address(QString::fromStdString(options_.address));
  if (!tcp_->listen(address, static_cast<quint16>(options_.port))) {
    *error = tcp_->errorString().toStdString();
    const bool inUse = tcp_->serverError() == QAbstractSocket::AddressInUseError;
    http_.reset();
    tcp_ = nullptr;
    return inUse ? kBoardPortInUse : kBoardListenFailed;
  }
  http_->bind(tcp_);
  connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &BoardServerImpl::TakeWebSockets);
  return kBoardStarted;
}

void BoardServerImpl::Refused(const std::string& line) {
  // At most ten refusal lines per clock minute; the rest are counted. Fifteen in one minute log
  // ten, and the first refusal of a later minute logs one line with the other five first.
  const qint64 minute = QDateTime::currentSecsSinceEpoch() / 60;
  if (minute != refusalMinute_) {
    if (refusalsUnlogged_ > 0) Log("웹 상황판: 거절 " + std::to_string(refusalsUnlogged_) + "건 더 (기록 생략)");
    refusalMinute_ = minute;
    refusalLines_ = 0;
    refusalsUnlogged_ = 0;
  }
  if (refusalLines_ < 10) {
    ++refusalLines_;
    Log(line);
  } else {
    ++refusalsUnlogged_;
  }
}

BoardServerImpl::Reply BoardServerImpl::Answer(const QHttpServerRequest& request, bool upgrade) {
  const QUrl url = request.url();
  const std::string path = url.path().toStdString();
  const std::string peer = request.remoteAddress().toString().toStdString();
  // The token may come from the query, the X-Board-Token header or the Authorization header.
  const std::string presented = PresentedToken(url.query(QUrl::FullyEncoded).toStdString(),
                                               request.value("x-board-token").toStdString(),
                                               request.value("authorization").toStdString());
  // Checked before method and path, so without the token even an unknown path answers 403, not
  // 404.
  if (!TokenMatches(options_.token, presented)) {
    Refused("웹 상황판: 토큰이 없거나 맞지 않는 " + std::string(upgrade ? "연결" : "요청") + " 거절 (" + peer + " " +
            CutUtf8(path, 80) + ")");
    return {403, kText, "403 Forbidden: token required\n"};
  }
  if (request.method() != QHttpServerRequest::Method::Get) return {405, kText, "405 Method Not Allowed\n"};
  if (upgrade) {
    // TakeWebSockets checks the limit again when the socket is taken.
    if (Viewers() >= options_.maxViewers) {
      Refused("웹 상황판: 화면 수 초과로 거절 (" + peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
      return {503, kText, "503 Service Unavailable: too many viewers\n"};
    }
    return {101, {}, {}};
  }
  if (path == "/" || path == "/index.html") {
    // The page itself is refused at the limit, as an upgrade is.
    if (Viewers() >= options_.maxViewers) {
      Refused("웹 상황판: 화면 수 초과로 거절 (" + peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
      return {503, kText, "503 Service Unavailable: too many viewers\n"};
    }
    return {200, "text/html; charset=utf-8", page_};
  }
  if (path == "/state") {
    // "{}" when no state callback is set; this path does not count against the viewer limit.
    return {200, "application/json", options_.fullState ? options_.fullState() : QByteArray("{}")};
  }
  return {404, kText, "404 Not Found\n"};
}

void BoardServerImpl::TakeWebSockets() {
  // Drains every pending socket; the http_ check covers a server that was never started or failed.
  while (http_ && http_->hasPendingWebSocketConnections()) {
    // Released from its unique_ptr: from here the socket is freed by deleteLater on disconnect, by
    // Drop or by the destructor.
    QWebSocket* ws = http_->nextPendingWebSocketConnection().release();
    if (ws == nullptr) break;
    // A viewer only listens: anything large it sends is refused by the socket itself.
    ws->setMaxAllowedIncomingFrameSize(4096);
    ws->setMaxAllowedIncomingMessageSize(4096);
    const QNetworkRequest req = ws->request();
    const std::string peer = ws->peerAddress().toString().toStdString();
    const std::string presented = PresentedToken(ws->requestUrl().query(QUrl::FullyEncoded).toStdString(),
                                                 req.rawHeader("X-Board-Token").toStdString(),
                                                 req.rawHeader("Authorization").toStdString());
    // Connected before any close, so refused sockets are freed too once they disconnect.
    connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
    if (!TokenMatches(options_.token, presented)) {
      // Not reached through the HTTP server, which answers 403 first; kept so that no
      // socket is ever served on trust.
      Refused("웹 상황판: 토큰이 없거나 맞지 않는 연결 거절 (" + peer + " WebSocket)");
      // Codes 4403 and 4503 lie in the WebSocket range kept for applications, 4000 to 4999.
      ws->close(static_cast<QWebSocketProtocol::CloseCode>(4403), QStringLiteral("403 Forbidden"));
      continue;
    }
    if (Viewers() >= options_.maxViewers) {
      Refused("웹 상황판: 화면 수 초과로 거절 (" + peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
      ws->close(static_cast<QWebSocketProtocol::CloseCode>(4503), QStringLiteral("503 Service Unavailable"));
      continue;
    }
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
      viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), ws), viewers_.end());
    });
    // The full state first: reading it may send the changes gathered so far to the viewers
    // already there, and this one gets them in it.
    const QByteArray full = options_.fullState ? options_.fullState() : QByteArray();
    viewers_.push_back(ws);
    // An empty full state is not sent.
    if (!full.isEmpty()) ws->sendTextMessage(QString::fromUtf8(full));
  }
}

void BoardServerImpl::Drop(QWebSocket* viewer, const std::string& why) {
  Log("웹 상황판: " + viewer->peerAddress().toString().toStdString() + " 화면 연결 끊음 (" + why + ")");
  // Disconnected after the erase, so the erase handler does not run again, and freed later through
  // the event loop.
  viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), viewer), viewers_.end());
  viewer->disconnect(this);
  viewer->abort();
  viewer->deleteLater();
}

void BoardServerImpl::Broadcast(const QByteArray& message) {
  // Nothing to do without viewers or with an empty message.
  if (viewers_.empty() || message.isEmpty()) return;
  const QString text = QString::fromUtf8(message);
  // A copy, because Drop erases from viewers_ during the loop.
  const std::vector<QWebSocket*> viewers = viewers_;
  for (QWebSocket* v : viewers) {
    // The backlog plus this message's bytes, frame header not counted: with a limit of 65536,
    // 60000 unsent and an 8000-byte message drop the viewer rather than queue more.
    if (v->bytesToWrite() + message.size() > options_.maxUnsentBytes) {
      Drop(v, "읽지 않음, 보내지 못한 " + std::to_string(v->bytesToWrite()) + "바이트");
      continue;
    }
    v->sendTextMessage(text);
  }
}

}  // namespace vantrik
