// The web board's server on loopback: the token on every request and WebSocket, the page and
// the JSON endpoint, the full state then the broadcasts, the viewer limit, a viewer that does
// not read, and a port in use.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QWebSocket>
#include <memory>
#include <string>
#include <vector>

#include "web/board_http.h"
#include "web/tests/run_until.h"

namespace vantrik {
namespace {

// The token every server test is started with; the refused cases below differ from it by a changed
// prefix or a dropped last character.
const char kToken[] = "test-token-0123456789";

// Creates the one QCoreApplication that all tests share, on the first call only. The static argc
// and argv outlive it as Qt requires, and the application is never deleted.
void App() {
  static int argc = 1;
  static char arg0[] = "board_server_test";
  static char* argv[] = {arg0, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  (void)app;
}

// A client that finishes the WebSocket handshake and then never reads.
int StalledViewer(int port, const std::string& query = std::string("?token=") + kToken + "&lean=1") {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // A small receive buffer is set before connect so the connection starts with a small window, and
  // data the server sends piles up quickly once nothing reads.
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect returns -1 and leaves the descriptor open; the caller closes the returned
  // descriptor.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  // The upgrade request is written by hand so that nothing ever reads the answer; the fixed key is
  // fine because no test checks the accept header.
  const std::string req = "GET /ws" + query +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // A short send counts as failure, just like a failed connect.
  if (send(fd, req.data(), req.size(), 0) != static_cast<ssize_t>(req.size())) return -1;
  return fd;
}

// The status line a WebSocket handshake is answered with.
std::string HandshakeAnswer(int port, const std::string& query) {
  const int fd = StalledViewer(port, query);
  std::string got;
  // Polls without blocking, for up to 10 s, until the first CRLF arrives or the server closes
  // (recv returns 0).
  RunUntil([&] {
    char buf[256];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    return n == 0 || got.find("\r\n") != std::string::npos;
  }, 10000);
  close(fd);
  // With no CRLF, find gives npos and substr returns everything received, so a silent close yields
  // an empty string.
  return got.substr(0, got.find("\r\n"));
}

class BoardServerTest : public ::testing::Test {
 protected:
  // maxViewers defaults to 50; the limit test passes 2.
  void Start(int maxViewers = 50) {
    App();
    BoardServerOptions o;
    o.token = kToken;
    o.maxViewers = maxViewers;
    // A 1 MiB cap on a viewer's unsent bytes, which the stalled-viewer test overruns.
    o.maxUnsentBytes = 1024 * 1024;
    // The 300 ms here is the bound that AnEarlierPageGetsFullStatesInsteadOfChanges checks.
    o.fullEveryMs = 300;
    // Reads stateSeq_ each time it is called, so a test can move the state on: with stateSeq_ 5 it
    // yields {"type":"full","seq":5}.
    o.fullState = [this] { return QByteArray(R"({"type":"full","seq":)") + QByteArray::number(stateSeq_) + "}"; };
    o.log = [this](const std::string& line) { log_.push_back(line); };
    server_ = std::make_unique<BoardServerImpl>(o);
    std::string error;
    // An ASSERT in a helper only returns from the helper, so a failed start still lets the test
    // body run and fail on its own checks.
    ASSERT_EQ(server_->Start(&error), kBoardStarted) << error;
    // Built from the port the server actually bound, so tests never hard-code one.
    base_ = QStringLiteral("http://127.0.0.1:%1").arg(server_->Port());
  }

  struct Got {
    int status = 0;
    QByteArray body;
    QByteArray type;
  };
  // Sends one GET with at most one extra raw header and spins the event loop for up to 5 s. A
  // reply with no HTTP status gives status 0.
  Got Get(const QString& pathAndQuery, const QByteArray& header = {}, const QByteArray& value = {}) {
    QNetworkRequest req(QUrl(base_ + pathAndQuery));
    if (!header.isEmpty()) req.setRawHeader(header, value);
    QNetworkReply* reply = net_.get(req);
    RunUntil([reply] { return reply->isFinished(); }, 5000);
    Got g{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
          reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    // The reply belongs to net_ and is freed on a later pass of the event loop.
    reply->deleteLater();
    return g;
  }

  // A WebSocket viewer; its messages and close code are recorded.
  struct Viewer {
    std::unique_ptr<QWebSocket> ws = std::make_unique<QWebSocket>();
    std::vector<QString> messages;
    bool closed = false;
    int code = 0;
  };
  // The seq that the fullState callback reports; only the earlier-page test changes it.
  int stateSeq_ = 0;
  std::unique_ptr<Viewer> Watch(const QString& query, const QByteArray& header = {}, const QByteArray& value = {}) {
    // The Viewer is on the heap, so the raw pointer the lambdas capture stays valid after the
    // unique_ptr is returned.
    auto v = std::make_unique<Viewer>();
    Viewer* p = v.get();
    QObject::connect(p->ws.get(), &QWebSocket::textMessageReceived, [p](const QString& m) { p->messages.push_back(m); });
    QObject::connect(p->ws.get(), &QWebSocket::disconnected, [p] {
      p->closed = true;
      p->code = p->ws->closeCode();
    });
    QNetworkRequest req(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws%2").arg(server_->Port()).arg(query)));
    if (!header.isEmpty()) req.setRawHeader(header, value);
    p->ws->open(req);
    // Returns once the first message arrives or the socket closes, so a refused viewer comes back
    // closed and with no messages.
    RunUntil([p] { return !p->messages.empty() || p->closed; }, 5000);
    return v;
  }

  std::unique_ptr<BoardServerImpl> server_;
  QNetworkAccessManager net_;
  QString base_;
  // Collects each line the server logs through the log option.
  std::vector<std::string> log_;
};

TEST_F(BoardServerTest, EveryRequestWithoutTheTokenIsForbiddenAndLogged) {
  Start();
  const struct {
    const char* path;
    const char* header;
    const char* value;
  } refused[] = {{"/", "", ""},
                 {"/state", "", ""},
                 {"/no/such/thing", "", ""},
                 {"/state?token=wrong-token-0123456789", "", ""},
                 {"/state?token=test-token-012345678", "", ""},
                 {"/state", "X-Board-Token", "nope"},
                 {"/state", "Authorization", "Basic dGVzdA=="}};
  for (const auto& r : refused) {
    const Got g = Get(QString::fromLatin1(r.path), r.header, r.value);
    EXPECT_EQ(g.status, 403) << r.path << " " << r.header;
    EXPECT_FALSE(g.body.contains("full")) << "nothing of the state without the token";
  }
  // One log line for each of the seven refused requests.
  ASSERT_EQ(log_.size(), std::size(refused));
  EXPECT_EQ(log_[0], "웹 상황판: 토큰이 없거나 맞지 않는 요청 거절 (127.0.0.1 /)");
}

TEST_F(BoardServerTest, PageAndStateWithTheTokenInQueryOrHeader) {
  Start();
  Got g = Get(QStringLiteral("/?token=") + QLatin1String(kToken));
  EXPECT_EQ(g.status, 200);
  EXPECT_TRUE(g.type.startsWith("text/html"));
  EXPECT_TRUE(g.body.contains("웹 상황판")) << "the page from the resources";
  g = Get(QStringLiteral("/state"), "X-Board-Token", kToken);
  EXPECT_EQ(g.status, 200);
  EXPECT_EQ(g.type, "application/json");
  EXPECT_EQ(g.body, R"({"type":"full","seq":0})");
  EXPECT_EQ(Get(QStringLiteral("/state"), "Authorization", QByteArray("Bearer ") + kToken).status, 200);
  // An unknown path without the token gets 403 but with it gets 404, so the token is checked
  // before the path.
  EXPECT_EQ(Get(QStringLiteral("/other?token=") + QLatin1String(kToken)).status, 404);
  // Accepted requests log nothing.
  EXPECT_TRUE(log_.empty());
}

TEST_F(BoardServerTest, AViewerGetsTheFullStateThenTheBroadcasts) {
  Start();
  auto v = Watch(QStringLiteral("?token=") + QLatin1String(kToken) + QStringLiteral("&lean=1"));
  // On connecting, a viewer gets exactly one message, the full state, before any broadcast.
  ASSERT_EQ(v->messages.size(), 1u);
  EXPECT_EQ(v->messages[0], QStringLiteral(R"({"type":"full","seq":0})"));
  EXPECT_EQ(server_->Viewers(), 1);
  server_->Broadcast(R"({"type":"delta","seq":1})");
  ASSERT_TRUE(RunUntil([&] { return v->messages.size() == 2; }, 5000));
  EXPECT_EQ(v->messages[1], QStringLiteral(R"({"type":"delta","seq":1})"));
  auto h = Watch(QStringLiteral("?lean=1"), "X-Board-Token", kToken);
  EXPECT_EQ(h->messages.size(), 1u) << "the header carries the token too";
  v->ws->close();
  // h stays open, so the count falls from 2 to 1 only when the server forgets v.
  ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 5000)) << "a viewer that leaves is forgotten";
}

// A page loaded from an earlier console, still open, does not ask for the lean changes and
// would misread them: it gets the full state, which it has always read, and not more often
// than fullEveryMs however many changes come.
TEST_F(BoardServerTest, AnEarlierPageGetsFullStatesInsteadOfChanges) {
  Start();
  auto old = Watch(QStringLiteral("?token=") + QLatin1String(kToken));
  auto lean = Watch(QStringLiteral("?token=") + QLatin1String(kToken) + QStringLiteral("&lean=1"));
  ASSERT_EQ(old->messages.size(), 1u);
  QElapsedTimer t;
  t.start();
  // Twelve changes, each followed by 100 ms of event loop, so the loop runs for about 1.2 s.
  for (int seq = 1; seq <= 12; ++seq) {
    stateSeq_ = seq;
    server_->StateChanged();
    server_->Broadcast(QByteArray(R"({"type":"delta","seq":)") + QByteArray::number(seq) + "}");
    RunUntil([&] { return false; }, 100);
  }
  // The lean viewer gets the initial full state plus the 12 deltas, 13 messages in all.
  ASSERT_TRUE(RunUntil([&] { return lean->messages.size() == 13; }, 5000));
  for (const QString& m : old->messages) EXPECT_TRUE(m.startsWith(QStringLiteral(R"({"type":"full")"))) << m.toStdString();
  EXPECT_GE(old->messages.size(), 2u) << "the changes reach it as full states";
  // The 1 covers the initial full state and the last + 1 covers rounding; with about 1200 ms
  // elapsed, at most 1 + 4 + 1 = 6 messages.
  EXPECT_LE(static_cast<qint64>(old->messages.size()), 1 + t.elapsed() / 300 + 1) << "at most one each 300 ms";
  EXPECT_EQ(server_->Viewers(), 2);
}

TEST_F(BoardServerTest, AWebSocketWithoutTheTokenGets403BeforeAnythingIsSent) {
  Start();
  // Covers both no token at all and a wrong one.
  for (const QString& query : {QString(), QStringLiteral("?token=wrong-token-0123456789")}) {
    auto v = Watch(query);
    ASSERT_TRUE(RunUntil([&] { return v->closed; }, 5000));
    EXPECT_TRUE(v->messages.empty());
  }
  // The raw handshake shows the refusal as an HTTP status rather than a closed socket.
  EXPECT_EQ(HandshakeAnswer(server_->Port(), "?token=nope"), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(server_->Viewers(), 0);
  // The log lines come from the network thread through the event loop.
  RunUntil([&] { return log_.size() >= 3; }, 5000);
  // Three refusals, three log lines: two from Watch and one from HandshakeAnswer.
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_[0], "웹 상황판: 토큰이 없거나 맞지 않는 연결 거절 (127.0.0.1 /ws)");
}

TEST_F(BoardServerTest, TheViewerPastTheLimitGets503) {
  Start(2);
  const QString q = QStringLiteral("?token=") + QLatin1String(kToken);
  auto a = Watch(q), b = Watch(q);
  EXPECT_EQ(server_->Viewers(), 2);
  auto c = Watch(q);
  ASSERT_TRUE(RunUntil([&] { return c->closed; }, 5000));
  EXPECT_TRUE(c->messages.empty());
  // The viewer past the limit is refused during the handshake with 503, not accepted and then
  // closed.
  EXPECT_EQ(HandshakeAnswer(server_->Port(), q.toStdString()), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(Get(QStringLiteral("/") + q).status, 503) << "nor is the page served";
  EXPECT_EQ(Get(QStringLiteral("/state") + q).status, 200) << "the JSON endpoint is no viewer";
  a->ws->close();
  ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 5000));
  auto d = Watch(q);
  EXPECT_EQ(d->messages.size(), 1u) << "room again once one has left";
}

TEST_F(BoardServerTest, AViewerThatDoesNotReadIsDroppedAndTheOthersGoOn) {
  Start();
  const int stalled = StalledViewer(server_->Port());
  ASSERT_GE(stalled, 0);
  // The server counts the raw client as a viewer even though it never reads a byte.
  ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 5000));
  auto reader = Watch(QStringLiteral("?token=") + QLatin1String(kToken) + QStringLiteral("&lean=1"));
  ASSERT_EQ(server_->Viewers(), 2);
  // 64 KiB messages. The 200-round bound is far above what a 1 MiB unsent-bytes cap needs before
  // the stalled viewer is dropped.
  const QByteArray big(64 * 1024, 'x');
  QElapsedTimer t;
  t.start();
  int sent = 0;
  // The reader keeps up with each message (the server sends on a thread of its own, so a
  // burst faster than any reader would drop both); the stalled one falls behind.
  while (server_->Viewers() == 2 && sent < 200) {
    server_->Broadcast(big);
    ++sent;
    // Waits for this round's message at the reader (1 full state + sent) or for the drop,
    // whichever comes first.
    RunUntil([&] { return static_cast<int>(reader->messages.size()) == 1 + sent || server_->Viewers() < 2; }, 5000);
  }
  EXPECT_EQ(server_->Viewers(), 1) << "after " << sent << " messages";
  EXPECT_LT(sent, 200);
  ASSERT_FALSE(log_.empty());
  // The drop is logged as the last line, and it gives the reason.
  EXPECT_NE(log_.back().find("화면 연결 끊음 (읽지 않음"), std::string::npos) << log_.back();
  ASSERT_TRUE(RunUntil([&] { return static_cast<int>(reader->messages.size()) == 1 + sent; }, 10000))
      << "the reading viewer got every message: " << reader->messages.size();
  close(stalled);
}

TEST_F(BoardServerTest, APortInUseIsReportedAsSuch) {
  App();
  // Holds an ephemeral loopback port so that the server's bind to that same port fails.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  BoardServerOptions o;
  o.token = kToken;
  o.port = holder.serverPort();
  BoardServerImpl server(o);
  std::string error;
  EXPECT_EQ(server.Start(&error), kBoardPortInUse);
  EXPECT_FALSE(error.empty());
  // After a failed start, Port reports 0.
  EXPECT_EQ(server.Port(), 0);
}

}  // namespace
}  // namespace vantrik
