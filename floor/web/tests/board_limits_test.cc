// The web board's server against a hostile client on loopback, with raw sockets: heads that
// never end or are too long, bodies it never reads, idle and slow connections, more
// connections than it holds, clients that do not read their answers, pipelined requests,
// "Connection: close" and HTTP/1.0, bad WebSocket handshakes and frames, and a process short of
// descriptors. The limits are the server's own, made small (and its time-outs short) so that
// every case ends within a second or two.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/board_http.h"
#include "web/board_wire.h"
#include "web/tests/run_until.h"

namespace vantrik {
namespace {

const char kToken[] = "limits-token-0123456789";
const std::string kWithToken = std::string("?token=") + kToken;

void App() {
  static int argc = 1;
  static char arg0[] = "board_limits_test";
  static char* argv[] = {arg0, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  (void)app;
  signal(SIGPIPE, SIG_IGN);
}

int Connect(int port, int rcvbuf = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Send(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// What arrives on `fd` until `done(got)`, the peer closes or `ms` pass; the test's event loop
// runs meanwhile (the server asks it for the state). *closed: the server ended the connection.
std::string Read(int fd, const std::function<bool(const std::string&)>& done, int ms, bool* closed = nullptr) {
  std::string got;
  bool ended = false;
  RunUntil([&] {
    char buf[65536];
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        got.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) ended = true;
      break;
    }
    return ended || (done && done(got));
  }, ms);
  if (closed != nullptr) *closed = ended;
  return got;
}

std::string StatusLine(const std::string& got) { return got.substr(0, got.find("\r\n")); }

// How many complete HTTP answers `got` holds, and their status codes in order.
std::vector<int> Statuses(const std::string& got) {
  std::vector<int> out;
  std::size_t at = 0;
  while (got.compare(at, 9, "HTTP/1.1 ") == 0) {
    const std::size_t end = got.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    const std::size_t cl = got.find("Content-Length: ", at);
    if (cl == std::string::npos || cl > end) break;
    const std::size_t length = std::stoul(got.substr(cl + 16));
    if (got.size() < end + 4 + length) break;
    out.push_back(std::stoi(got.substr(at + 9, 3)));
    at = end + 4 + length;
  }
  return out;
}

std::string Upgrade(const std::string& extra, const std::string& query = kWithToken) {
  return "GET /ws" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}
const std::string kGoodUpgrade =
    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n";

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n - 3;  // ".", ".." and the directory's own
}

class BoardLimitsTest : public ::testing::Test {
 protected:
  void Start(const std::function<void(BoardServerOptions*)>& tune = {}) {
    App();
    BoardServerOptions o;
    o.token = kToken;
    o.maxViewers = 4;
    o.headTimeoutMs = 400;
    o.fullState = [this] {
      ++stateReads_;
      return state_;
    };
    o.log = [this](const std::string& line) { log_.push_back(line); };
    if (tune) tune(&o);
    server_ = std::make_unique<BoardServerImpl>(o);
    std::string error;
    ASSERT_EQ(server_->Start(&error), kBoardStarted) << error;
  }
  void TearDown() override {
    for (const int fd : fds_) close(fd);
  }
  int Open(int rcvbuf = 0) {
    const int fd = Connect(server_->Port(), rcvbuf);
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }
  // One request on a connection of its own: what came back, and whether the server closed.
  std::string Ask(const std::string& request, bool* closed = nullptr, int ms = 3000) {
    const int fd = Open();
    Send(fd, request);
    return Read(fd, nullptr, ms, closed);
  }

  std::unique_ptr<BoardServerImpl> server_;
  QByteArray state_ = R"({"type":"full","seq":7})";
  int stateReads_ = 0;
  std::vector<std::string> log_;
  std::vector<int> fds_;
};

TEST_F(BoardLimitsTest, HeadsPastTheLimitBodiesAndBrokenRequestsAreRefusedAndClosed) {
  Start();
  const struct {
    const char* what;
    std::string request;
    const char* status;
  } cases[] = {
      {"a URL that never ends", "GET /" + std::string(9000, 'a'), "HTTP/1.1 414 URI Too Long"},
      {"fields that never end", "GET / HTTP/1.1\r\n" + [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "X-Pad: " + std::string(40, 'p') + "\r\n";
         return s;
       }(),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a body of 2^40 bytes announced, no token",
       "POST /state HTTP/1.1\r\nHost: x\r\nContent-Length: 1099511627776\r\n\r\n" + std::string(60000, 'b'),
       "HTTP/1.1 413 Content Too Large"},
      {"a chunked body, with the token",
       "GET /state" + kWithToken + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
       "HTTP/1.1 413 Content Too Large"},
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a folded field", "GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
  };
  for (const auto& c : cases) {
    bool closed = false;
    const std::string got = Ask(c.request, &closed);
    EXPECT_EQ(StatusLine(got), c.status) << c.what;
    EXPECT_TRUE(closed) << c.what << ": the connection ends after the refusal";
    EXPECT_EQ(got.find("\"full\""), std::string::npos) << c.what;
  }
  EXPECT_EQ(stateReads_, 0) << "no refused request read the state";
}

TEST_F(BoardLimitsTest, ABodyStreamedAfterItsHeadIsNeverBuffered) {
  Start();
  const int fd = Open();
  ASSERT_TRUE(Send(fd, "POST / HTTP/1.1\r\nContent-Length: 1099511627776\r\n\r\n"));
  // The answer comes while the body still flows; the server reads a bounded amount of what
  // follows its answer and then ends the connection, however much more the client has.
  const std::string chunk(64 * 1024, 'b');
  std::string got;
  bool closed = false;
  long long sent = 0;
  QElapsedTimer t;
  t.start();
  while (!closed && t.elapsed() < 8000) {
    const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += n;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
    bool ended = false;
    got += Read(fd, [](const std::string&) { return true; }, 5, &ended);
    closed = closed || ended;
  }
  EXPECT_EQ(StatusLine(got), "HTTP/1.1 413 Content Too Large");
  EXPECT_TRUE(closed);
  EXPECT_LT(sent, 32LL << 20) << "the server stopped taking the body";
}

TEST_F(BoardLimitsTest, IdleAndSlowConnectionsAreClosedAfterTheHeadTimeOut) {
  Start();
  const int idle = Open();
  const int slow = Open();
  ASSERT_TRUE(Send(slow, "GET /state" + kWithToken + " HTTP/1.1\r\n"));
  QElapsedTimer t;
  t.start();
  bool idleClosed = false, slowClosed = false;
  std::string slowGot;
  // The slow one sends a byte of a field every 50 ms: each byte is no reason to wait longer.
  while (t.elapsed() < 3000 && !(idleClosed && slowClosed)) {
    if (!slowClosed) Send(slow, "X");
    if (!idleClosed) Read(idle, [](const std::string&) { return false; }, 1, &idleClosed);
    if (!slowClosed) slowGot += Read(slow, [](const std::string&) { return false; }, 50, &slowClosed);
  }
  EXPECT_TRUE(idleClosed);
  EXPECT_TRUE(slowClosed);
  EXPECT_EQ(StatusLine(slowGot), "HTTP/1.1 408 Request Timeout");
  EXPECT_LT(t.elapsed(), 2000) << "time-out 400 ms, checked four times a second";

  // A kept-alive connection left idle after an answer ends the same way.
  const int kept = Open();
  Send(kept, "GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  bool keptClosed = false;
  const std::string got = Read(kept, [](const std::string&) { return false; }, 3000, &keptClosed);
  EXPECT_EQ(Statuses(got), std::vector<int>{200});
  EXPECT_TRUE(keptClosed);
}

TEST_F(BoardLimitsTest, ConnectionsPastTheCapMakeRoomForAViewerWithTheToken) {
  Start([](BoardServerOptions* o) {
    o->maxConnections = 12;
    o->maxPerAddress = 100;
    o->headTimeoutMs = 60000;
  });
  EXPECT_EQ(server_->ConnectionCap(), 12);
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) idle.push_back(Open());
  Read(idle.back(), [](const std::string&) { return false; }, 300);
  int closedByServer = 0;
  for (const int fd : idle) {
    bool closed = false;
    Read(fd, [](const std::string&) { return true; }, 1, &closed);
    closedByServer += closed ? 1 : 0;
  }
  EXPECT_GE(closedByServer, 40 - 12) << "never more than the cap held";
  // A client with the token still gets in, at once, and so does a viewer.
  QElapsedTimer t;
  t.start();
  bool closed = false;
  const std::string got = Ask("GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", &closed);
  EXPECT_EQ(Statuses(got), std::vector<int>{200});
  EXPECT_LT(t.elapsed(), 1000);
  const int viewer = Open();
  Send(viewer, Upgrade(kGoodUpgrade));
  const std::string hello = Read(viewer, [](const std::string& g) { return g.find("\"full\"") != std::string::npos; }, 3000);
  EXPECT_EQ(StatusLine(hello), "HTTP/1.1 101 Switching Protocols");
  ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 3000));
}

TEST_F(BoardLimitsTest, ConnectionsPerAddressGiveWayToTheNewest) {
  Start([](BoardServerOptions* o) {
    o->maxConnections = 100;
    o->maxPerAddress = 5;
    o->headTimeoutMs = 60000;
  });
  std::vector<int> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(Open());
  Read(idle.back(), [](const std::string&) { return false; }, 300);
  int open = 0;
  for (const int fd : idle) {
    bool closed = false;
    Read(fd, [](const std::string&) { return true; }, 1, &closed);
    open += closed ? 0 : 1;
  }
  EXPECT_EQ(open, 5);
  bool closed = true;
  Read(idle.back(), [](const std::string&) { return true; }, 1, &closed);
  EXPECT_FALSE(closed) << "the newest stays";
}

// An office behind one address, or a proxy's pool: connections that have been answered and are
// kept alive are not "waiting", however many there are; a new one from the same address
// takes the place of one that has sent nothing, never of one of them.
TEST_F(BoardLimitsTest, KeptAliveConnectionsFromOneAddressAreNotTakenForIdleOnes) {
  Start([](BoardServerOptions* o) {
    o->maxConnections = 100;
    o->maxPerAddress = 5;
    o->headTimeoutMs = 60000;
  });
  const std::string ask = "GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const auto answered = [&](int fd) {
    Send(fd, ask);
    return Statuses(Read(fd, [](const std::string& g) { return Statuses(g).size() == 1; }, 3000));
  };
  std::vector<int> pool;
  for (int i = 0; i < 20; ++i) {
    pool.push_back(Open());
    EXPECT_EQ(answered(pool.back()), std::vector<int>{200}) << "connection " << i;
  }
  // Past the limit of those that have sent nothing: these give way among themselves.
  std::vector<int> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(Open());
  Read(idle.back(), [](const std::string&) { return false; }, 300);
  for (std::size_t i = 0; i < pool.size(); ++i) {
    EXPECT_EQ(answered(pool[i]), std::vector<int>{200}) << "kept-alive connection " << i << " asks again";
  }
  int idleOpen = 0;
  for (const int fd : idle) {
    bool closed = false;
    Read(fd, [](const std::string&) { return true; }, 1, &closed);
    idleOpen += closed ? 0 : 1;
  }
  EXPECT_EQ(idleOpen, 5);
}

// At the cap in all, a connection that has sent nothing gives way first, a kept-alive one
// that has been answered last.
TEST_F(BoardLimitsTest, AtTheCapIdleStrangersGiveWayBeforeKeptAliveClients) {
  Start([](BoardServerOptions* o) {
    o->maxConnections = 12;
    o->maxPerAddress = 100;
    o->headTimeoutMs = 60000;
  });
  const std::string ask = "GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<int> kept;
  for (int i = 0; i < 6; ++i) {
    kept.push_back(Open());
    Send(kept.back(), ask);
    ASSERT_EQ(Statuses(Read(kept.back(), [](const std::string& g) { return Statuses(g).size() == 1; }, 3000)),
              std::vector<int>{200});
  }
  for (int i = 0; i < 30; ++i) Open();
  Read(fds_.back(), [](const std::string&) { return false; }, 300);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    Send(kept[i], ask);
    EXPECT_EQ(Statuses(Read(kept[i], [](const std::string& g) { return Statuses(g).size() == 1; }, 3000)),
              std::vector<int>{200})
        << "kept-alive connection " << i;
  }
}

// A client that pipelines requests and does not read the answers is not read either: its next
// request waits until its last answer has gone, so it holds one answer's worth of the board
// and none of its time. Read later, every answer comes, in order.
TEST_F(BoardLimitsTest, AClientThatDoesNotReadItsAnswersIsNotReadEither) {
  state_ = QByteArray(200 * 1024, 'x');
  Start([](BoardServerOptions* o) {
    o->maxUnsentBytes = 1024 * 1024;
  });
  const int fd = Open(4096);
  std::string requests;
  for (int i = 0; i < 200; ++i) requests += "GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  Send(fd, requests);
  RunUntil([] { return false; }, 1500);  // nothing read for 1.5 s
  // Meanwhile another client is answered at once.
  bool closed = false;
  EXPECT_EQ(Statuses(Ask("GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")),
            std::vector<int>{200});
  // Answers counted as they come, not by parsing the whole 40 MB again at every read: the
  // board closes a kept-alive connection 10 s after its last answer, and a reader that slow
  // would see that close before it has counted its answers.
  std::size_t answers = 0, from = 0;
  std::string got = Read(fd, [&](const std::string& g) {
    for (std::size_t at; (at = g.find("HTTP/1.1 ", from)) != std::string::npos; from = at + 1) ++answers;
    return answers == 200 && Statuses(g).size() == 200;  // the last one whole
  }, 20000, &closed);
  EXPECT_FALSE(closed) << "not dropped: it never had more than one answer waiting";
  EXPECT_EQ(Statuses(got).size(), 200u);
  EXPECT_LE(stateReads_, 2) << "the answers share one reading of the state";
}

// Pings as fast as they go and nothing read: a pong is a queued byte like any other, and a
// viewer whose pongs pile up is dropped as one that does not read, lean or not.
TEST_F(BoardLimitsTest, AViewerThatPingsFasterThanItReadsIsDropped) {
  Start();
  WsFrame ping;
  ping.opcode = kWsPing;
  ping.masked = true;
  ping.mask = 0x0A0B0C0D;
  ping.payload.assign(125, 'p');
  std::string burst;
  for (int i = 0; i < 64; ++i) burst += WriteFrame(ping);
  for (const bool lean : {false, true}) {
    const int fd = Open(4096);
    Send(fd, Upgrade(kGoodUpgrade, kWithToken + (lean ? "&lean=1" : "")));
    ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 3000));
    long long sent = 0;
    QElapsedTimer t;
    t.start();
    while (server_->Viewers() == 1 && t.elapsed() < 8000) {
      const ssize_t n = send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += n;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    EXPECT_TRUE(RunUntil([&] { return server_->Viewers() == 0; }, 1000)) << (lean ? "lean" : "full states")
                                                                           << ": still a viewer after " << sent << " bytes of pings";
    close(fd);
    fds_.pop_back();
  }
  // A service's figures count both as dropped for not reading.
  EXPECT_EQ(server_->Traffic().viewersDropped, 2u);
  EXPECT_TRUE(RunUntil([&] {
    return std::count_if(log_.begin(), log_.end(), [](const std::string& l) {
             return l.find("화면 연결 끊음 (읽지 않음, 보내지 못한") != std::string::npos;
           }) == 2;
  }, 1000));
}

// A service's documents: an open one (a health check) answers without the token and a closed
// one only with it, each as last set; the rest of the board still wants the token, and what
// was sent is counted.
TEST_F(BoardLimitsTest, DocumentsAnswerAsSetOpenOnesWithoutTheToken) {
  Start();
  server_->SetDocument("/healthz", 200, "text/plain; charset=utf-8", "ok", true);
  server_->SetDocument("/metrics", 200, "text/plain; version=0.0.4", "# TYPE x gauge\nx 1\n", false);
  const unsigned long long before = server_->Traffic().bytesSent;
  const struct {
    const char* request;
    const char* status;
    const char* body;
  } cases[] = {
      {"GET /healthz HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "\r\n\r\nok"},
      {"HEAD /healthz HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "Content-Length: 2\r\n"},
      {"POST /healthz HTTP/1.0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", ""},
      {"GET /healthz?token=wrong HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "\r\n\r\nok"},
      {"GET /metrics HTTP/1.0\r\n\r\n", "HTTP/1.1 403 Forbidden", ""},
      {"GET /metrics?token=limits-token-0123456789 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "# TYPE x gauge\nx 1\n"},
      {"GET /state HTTP/1.0\r\n\r\n", "HTTP/1.1 403 Forbidden", ""},
      {"GET /healthzz HTTP/1.0\r\n\r\n", "HTTP/1.1 403 Forbidden", ""},
  };
  for (const auto& c : cases) {
    const std::string got = Ask(c.request);
    EXPECT_EQ(StatusLine(got), c.status) << c.request;
    EXPECT_NE(got.find(c.body), std::string::npos) << c.request << got;
  }
  // Set again: the next answer is the new one.
  server_->SetDocument("/healthz", 503, "text/plain; charset=utf-8", "cti_poll", true);
  const std::string down = Ask("GET /healthz HTTP/1.0\r\n\r\n");
  EXPECT_EQ(StatusLine(down), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(down.substr(down.find("\r\n\r\n") + 4), "cti_poll");
  EXPECT_GT(server_->Traffic().bytesSent, before + 500);
  EXPECT_EQ(server_->Traffic().viewersDropped, 0u);
}

TEST_F(BoardLimitsTest, TheStateIsReadAgainOnlyAfterAChange) {
  Start();
  const std::string ask = "GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 3; ++i) EXPECT_NE(Ask(ask).find(R"({"type":"full","seq":7})"), std::string::npos);
  EXPECT_EQ(stateReads_, 1) << "nothing changed between the three";
  state_ = R"({"type":"full","seq":8})";
  server_->StateChanged();
  EXPECT_NE(Ask(ask).find(R"({"type":"full","seq":8})"), std::string::npos) << "the change is in the next answer";
  EXPECT_EQ(stateReads_, 2);

  // A viewer starts from that state while nothing changes, and from a new reading after.
  const auto watch = [&] {
    const int fd = Open();
    Send(fd, Upgrade(kGoodUpgrade));
    return Read(fd, [](const std::string& g) { return g.find("}") != std::string::npos; }, 3000);
  };
  EXPECT_NE(watch().find(R"({"type":"full","seq":8})"), std::string::npos);
  EXPECT_EQ(stateReads_, 2);
  state_ = R"({"type":"full","seq":9})";
  server_->StateChanged();
  EXPECT_NE(watch().find(R"({"type":"full","seq":9})"), std::string::npos);
  EXPECT_EQ(stateReads_, 3);
  EXPECT_TRUE(RunUntil([&] { return server_->Viewers() == 2; }, 3000));
}

TEST_F(BoardLimitsTest, PipelinedRequestsAreAnsweredInOrderAndCloseIsHonoured) {
  Start();
  const int fd = Open();
  Send(fd, "GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /nope" + kWithToken +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\nGET /" + kWithToken +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  bool closed = false;
  const std::string got = Read(fd, nullptr, 3000, &closed);
  EXPECT_EQ(Statuses(got), (std::vector<int>{200, 200, 404, 200})) << "nothing after the close";
  EXPECT_TRUE(closed);
  EXPECT_NE(got.find("Connection: close"), std::string::npos);

  const std::string old = Ask("GET /state" + kWithToken + " HTTP/1.0\r\n\r\n", &closed);
  EXPECT_EQ(Statuses(old), std::vector<int>{200});
  EXPECT_TRUE(closed) << "HTTP/1.0: one answer, then the end";
  EXPECT_NE(old.find("\r\n\r\n{\"type\":\"full\",\"seq\":7}"), std::string::npos);
  for (const char* header : {"X-Content-Type-Options: nosniff", "X-Frame-Options: DENY", "Cache-Control: no-store",
                             "Content-Security-Policy: default-src 'none'"}) {
    EXPECT_NE(old.find(header), std::string::npos) << header;
  }
}

// RFC 9112's points a proxy in front or a careful client relies on: one answer per request
// whatever its Content-Length fields say, a Host in HTTP/1.1, HEAD as GET without the body,
// the absolute form of a target.
TEST_F(BoardLimitsTest, FramingHostHeadAndAbsoluteTargetsAsRfc9112Has) {
  Start();
  const std::string port = std::to_string(server_->Port());
  const std::string t = kWithToken;
  const std::string next = "GET /nope" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";  // pipelined after each
  const struct {
    const char* what;
    std::string request;
    std::vector<int> statuses;  // the answers, in order, before the connection ends
  } cases[] = {
      {"two Content-Length that differ",
       "GET /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n" + next, {400}},
      {"a Content-Length list that differs",
       "GET /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0, 5\r\n\r\n" + next, {400}},
      {"a Content-Length that is no number", "GET /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: +0\r\n\r\n" + next,
       {400}},
      {"two Content-Length: 0", "GET /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n" + next,
       {200, 404}},
      {"HTTP/1.1 without Host", "GET /state" + t + " HTTP/1.1\r\n\r\n" + next, {400}},
      {"two Host fields", "GET /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: other\r\n\r\n" + next, {400}},
      {"HTTP/1.0 without Host", "GET /state" + t + " HTTP/1.0\r\n\r\n", {200}},
      {"absolute form to this host", "GET http://127.0.0.1:" + port + "/state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + next,
       {200, 404}},
      {"absolute form, https, upper case", "GET HTTPS://board.example/state" + t + " HTTP/1.1\r\nHost: board.example\r\n\r\n" + next,
       {200, 404}},
      {"absolute form without a path", "GET http://127.0.0.1" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
       {200}},
      {"absolute form, another scheme", "GET ftp://127.0.0.1/state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {400}},
      {"absolute form, no host", "GET http:///state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {400}},
      {"absolute form, user information", "GET http://me@127.0.0.1/state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       {400}},
      {"POST", "POST /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {405}},
  };
  for (const auto& c : cases) {
    bool closed = false;
    const std::string got = Ask(c.request, &closed);
    EXPECT_EQ(Statuses(got), c.statuses) << c.what << ": " << StatusLine(got);
    if (c.statuses.back() >= 400) {
      EXPECT_TRUE(closed) << c.what << ": the connection ends after the refusal";
    }
  }
  EXPECT_NE(Ask("POST /" + t + " HTTP/1.1\r\nHost: x\r\n\r\n").find("\r\nAllow: GET, HEAD\r\n"), std::string::npos);

  // HEAD: the head its GET would get, Content-Length and all, and not a byte of the body, so
  // that the next answer on the connection starts right after it.
  for (const char* path : {"/state", "/"}) {
    const std::string get = Ask(std::string("GET ") + path + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", nullptr, 600);
    const std::string head =
        Ask(std::string("HEAD ") + path + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + next,
            nullptr, 600);
    const std::size_t end = get.find("\r\n\r\n") + 4;
    ASSERT_EQ(StatusLine(get), "HTTP/1.1 200 OK") << path;
    EXPECT_EQ(head.substr(0, end), get.substr(0, end)) << path << ": the same head";
    EXPECT_EQ(StatusLine(head.substr(end)), "HTTP/1.1 404 Not Found") << path << ": nothing between the two";
  }
  // A HEAD that waits for the state to be read.
  state_ = R"({"type":"full","seq":8})";
  server_->StateChanged();
  const std::string head = Ask("HEAD /state" + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(head.find("Content-Length: 23\r\n"), std::string::npos);
  EXPECT_EQ(head.size(), head.find("\r\n\r\n") + 4) << "no body";
}

TEST_F(BoardLimitsTest, BadWebSocketHandshakesGet400Or426) {
  Start();
  const struct {
    const char* what;
    std::string extra;
    const char* status;
  } cases[] = {
      {"no Connection: Upgrade", "Upgrade: websocket\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"key abc", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc\r\nSec-WebSocket-Version: 13\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"no key", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n", "HTTP/1.1 400 Bad Request"},
      {"no version", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"version 8", "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n",
       "HTTP/1.1 426 Upgrade Required"},
  };
  for (const auto& c : cases) {
    bool closed = false;
    const std::string got = Ask(Upgrade(c.extra), &closed);
    EXPECT_EQ(StatusLine(got), c.status) << c.what;
    EXPECT_TRUE(closed) << c.what;
  }
  EXPECT_NE(Ask(Upgrade(cases[4].extra)).find("Sec-WebSocket-Version: 13\r\n"), std::string::npos);
  EXPECT_EQ(server_->Viewers(), 0);
  const int fd = Open();
  Send(fd, Upgrade(kGoodUpgrade));
  const std::string ok = Read(fd, [](const std::string& g) { return g.find("\"seq\":7}") != std::string::npos; }, 3000);
  EXPECT_NE(ok.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos)
      << "RFC 6455's own example";
  EXPECT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 3000));
}

TEST_F(BoardLimitsTest, AViewersFramesFollowRfc6455) {
  Start();
  // One viewer per case: its frame, and the close code the server ends with (0: it stays).
  WsFrame masked;
  masked.masked = true;
  masked.mask = 0x11223344;
  const auto frame = [&](int opcode, std::string payload, bool isMasked = true, bool fin = true) {
    WsFrame f = masked;
    f.opcode = opcode;
    f.payload = std::move(payload);
    f.masked = isMasked;
    f.fin = fin;
    return WriteFrame(f);
  };
  // kNoCode: closed with a close frame that has no code.
  constexpr int kNoCode = -1;
  const struct {
    const char* what;
    std::string bytes;
    int closeCode;
    std::string answer;  // a frame the server must send back
  } cases[] = {
      {"unmasked", frame(kWsText, "hi", false), kWsCloseProtocol, ""},
      {"too big", frame(kWsBinary, std::string(5000, 'z')), kWsCloseTooBig, ""},
      {"too big in pieces", frame(kWsText, std::string(3000, 'a'), true, false) + frame(kWsContinuation, std::string(3000, 'a')),
       kWsCloseTooBig, ""},
      {"a continuation first", frame(kWsContinuation, "x"), kWsCloseProtocol, ""},
      {"reserved bits", std::string("\xC1\x80\x00\x00\x00\x00", 6), kWsCloseProtocol, ""},
      {"ping", frame(kWsPing, "are you there"), 0, WriteFrame(WsFrame{true, kWsPong, false, 0, "are you there"})},
      {"text, ignored", frame(kWsText, "hello"), 0, ""},
      {"text, UTF-8 split between fragments", frame(kWsText, "\xE2\x82", true, false) + frame(kWsContinuation, "\xAC"), 0, ""},
      {"text, not UTF-8", frame(kWsText, "\xC3\x28"), kWsCloseNotUtf8, ""},
      {"text, an overlong form", frame(kWsText, "\xC0\xAF"), kWsCloseNotUtf8, ""},
      {"text, a surrogate", frame(kWsText, "\xED\xA0\x80"), kWsCloseNotUtf8, ""},
      {"text, cut in its last fragment", frame(kWsText, "ok", true, false) + frame(kWsContinuation, "\xE2\x82"),
       kWsCloseNotUtf8, ""},
      {"binary, any bytes", frame(kWsBinary, "\xFF\xFE"), 0, ""},
      {"close", frame(kWsClose, std::string("\x03\xE8", 2)), 1000, ""},
      {"close without a code", frame(kWsClose, ""), kNoCode, ""},
      {"close 4000 with a reason", frame(kWsClose, std::string("\x0F\xA0", 2) + "bye"), 4000, ""},
      {"close 1005, never sent", frame(kWsClose, std::string("\x03\xED", 2)), kWsCloseProtocol, ""},
      {"close 999", frame(kWsClose, std::string("\x03\xE7", 2)), kWsCloseProtocol, ""},
      {"close 2000, unassigned", frame(kWsClose, std::string("\x07\xD0", 2)), kWsCloseProtocol, ""},
      {"close 1000, a reason not UTF-8", frame(kWsClose, std::string("\x03\xE8\xFF", 3)), kWsCloseNotUtf8, ""},
  };
  for (const auto& c : cases) {
    const int fd = Open();
    Send(fd, Upgrade(kGoodUpgrade));
    std::string got = Read(fd, [](const std::string& g) { return g.find("\"seq\":7}") != std::string::npos; }, 3000);
    ASSERT_EQ(StatusLine(got), "HTTP/1.1 101 Switching Protocols") << c.what;
    Send(fd, c.bytes);
    bool closed = false;
    got = Read(fd, [&](const std::string& g) { return !c.answer.empty() && g.find(c.answer) != std::string::npos; },
               c.closeCode != 0 ? 3000 : 600, &closed);
    EXPECT_EQ(closed, c.closeCode != 0) << c.what;
    if (c.closeCode != 0) {
      WsFrame expected;
      expected.opcode = kWsClose;
      if (c.closeCode != kNoCode) {
        expected.payload = {static_cast<char>(c.closeCode >> 8), static_cast<char>(c.closeCode & 0xFF)};
      }
      // The close frame is the last thing sent: its whole payload is what is looked at.
      EXPECT_GE(got.size(), WriteFrame(expected).size()) << c.what;
      EXPECT_EQ(got.substr(got.size() - std::min(got.size(), WriteFrame(expected).size())), WriteFrame(expected))
          << c.what << ": closed with its code";
    }
    if (!c.answer.empty()) {
      EXPECT_NE(got.find(c.answer), std::string::npos) << c.what;
    }
    close(fd);
    fds_.pop_back();
    ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 0; }, 3000)) << c.what;
  }
}

// Compression (RFC 7692) for a viewer that offers it in a form the board gives: the full
// state and the large changes come compressed and inflate to the very messages, a small
// change comes plain; an offer the board cannot take leaves the viewer with plain frames, and
// only a viewer that agreed may send a compressed frame.
TEST_F(BoardLimitsTest, ViewersThatOfferCompressionGetItWhereItPays) {
  state_ = R"({"type":"full","seq":7,"tiles":[)";
  for (int i = 0; i < 400; ++i) state_ += R"({"no":)" + QByteArray::number(i) + R"(,"stateText":"대기중 ..."},)";
  state_ += "{}]}";
  Start();
  const QByteArray change = "{\"type\":\"delta\",\"seq\":8," + QByteArray(3000, ' ') + "\"x\":1}";
  const QByteArray small = R"({"type":"delta","seq":9})";
  const struct {
    const char* offer;
    bool agreed;
  } cases[] = {
      {"permessage-deflate; client_max_window_bits", true},  // as Chromium offers it
      {"x-webkit-deflate-frame, permessage-deflate; client_no_context_takeover", true},
      {"permessage-deflate; server_max_window_bits=10, permessage-deflate", true},  // the second offer
      {"permessage-deflate; server_max_window_bits=10", false},
      {"permessage-deflate; server_max_window_bits=\"15\"; server_no_context_takeover", true},
      {"permessage-deflate; client_max_window_bits=16", false},
      {"permessage-deflate; unknown_parameter", false},
      {"permessage-deflate; server_no_context_takeover; server_no_context_takeover", false},
      {"permessage-deflate;; client_max_window_bits", false},
      {"permessage-deflate; client_max_window_bits=\"15", false},
  };
  for (const auto& c : cases) {
    const int fd = Open();
    Send(fd, Upgrade(kGoodUpgrade + "Sec-WebSocket-Extensions: " + c.offer + "\r\n", kWithToken + "&lean=1"));
    std::string got = Read(fd, [](const std::string& g) { return g.find("\r\n\r\n") != std::string::npos; }, 3000);
    ASSERT_EQ(StatusLine(got), "HTTP/1.1 101 Switching Protocols") << c.offer;
    const std::size_t end = got.find("\r\n\r\n") + 4;
    EXPECT_EQ(got.substr(0, end).find("Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover\r\n") !=
                  std::string::npos,
              c.agreed)
        << c.offer;
    ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 1; }, 3000));
    server_->Broadcast(change);
    server_->Broadcast(small);
    std::string in = got.substr(end);
    std::vector<WsFrame> frames;
    in += Read(fd, [&](const std::string& g) {
      std::string all = in + g;
      frames.clear();
      for (;;) {
        WsFrame f;
        const long used = ReadFrame(all, 1 << 20, false, &f, true);
        if (used <= 0) break;
        frames.push_back(f);
        all.erase(0, static_cast<std::size_t>(used));
      }
      return frames.size() == 3;
    }, 3000);
    ASSERT_EQ(frames.size(), 3u) << c.offer;
    const QByteArray expected[] = {state_, change, small};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(frames[k].compressed, c.agreed && k < 2) << c.offer << ": message " << k;
      std::string message = frames[k].payload;
      if (frames[k].compressed) {
        ASSERT_TRUE(InflateMessage(frames[k].payload, 1 << 20, &message)) << c.offer;
        EXPECT_LT(frames[k].payload.size() * 3, message.size()) << "compression pays on these";
      }
      EXPECT_EQ(message, expected[k].toStdString()) << c.offer << ": message " << k;
    }
    // A compressed message from the viewer: read and dropped when agreed, a protocol error if not.
    WsFrame z;
    z.masked = true;
    z.mask = 0x01020304;
    z.compressed = true;
    z.payload = DeflateMessage("hello");
    Send(fd, WriteFrame(z));
    bool closed = false;
    Read(fd, nullptr, c.agreed ? 400 : 3000, &closed);
    EXPECT_EQ(closed, !c.agreed) << c.offer;
    close(fd);
    fds_.pop_back();
    ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 0; }, 3000)) << c.offer;
  }
}

// A compressed text message is inflated (within the 4 KiB of a viewer's message) only to see
// that it is UTF-8; a bomb ends like a message too large.
TEST_F(BoardLimitsTest, ACompressedTextMessageMustInflateToUtf8) {
  Start();
  const struct {
    const char* what;
    std::string message;
    int closeCode;  // 0: the viewer stays
  } cases[] = {
      {"UTF-8", "안녕하세요", 0},
      {"not UTF-8", "ok \xFF", kWsCloseNotUtf8},
      {"past 4 KiB inflated", std::string(100000, 'a'), kWsCloseTooBig},
  };
  for (const auto& c : cases) {
    const int fd = Open();
    Send(fd, Upgrade(kGoodUpgrade + "Sec-WebSocket-Extensions: permessage-deflate\r\n"));
    ASSERT_EQ(StatusLine(Read(fd, [](const std::string& g) { return g.find("\"seq\":7}") != std::string::npos; }, 3000)),
              "HTTP/1.1 101 Switching Protocols");
    WsFrame z;
    z.masked = true;
    z.mask = 0x01020304;
    z.compressed = true;
    z.payload = DeflateMessage(c.message);
    ASSERT_LT(z.payload.size(), 4096u) << c.what;
    Send(fd, WriteFrame(z));
    bool closed = false;
    const std::string got = Read(fd, nullptr, c.closeCode != 0 ? 3000 : 400, &closed);
    EXPECT_EQ(closed, c.closeCode != 0) << c.what;
    if (c.closeCode != 0) {
      WsFrame expected;
      expected.opcode = kWsClose;
      expected.payload = {static_cast<char>(c.closeCode >> 8), static_cast<char>(c.closeCode & 0xFF)};
      EXPECT_NE(got.find(WriteFrame(expected)), std::string::npos) << c.what;
    }
    close(fd);
    fds_.pop_back();
    ASSERT_TRUE(RunUntil([&] { return server_->Viewers() == 0; }, 3000)) << c.what;
  }
}

TEST_F(BoardLimitsTest, ShortOfDescriptorsTheBoardKeepsHalfForTheConsole) {
  // A process allowed 128 descriptors: the board holds at most 64, whatever is connected, and
  // the rest stay the console's (here: this test's).
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  const rlim_t hard = rl.rlim_max;
  rl.rlim_cur = 128;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
  Start([](BoardServerOptions* o) {
    o->maxViewers = 50;
    o->headTimeoutMs = 60000;
  });
  EXPECT_EQ(server_->ConnectionCap(), 64);
  const int before = OpenDescriptors();
  // 400 connections from a child process of its own (which may open that many).
  const int port = server_->Port();
  const pid_t child = fork();
  if (child == 0) {
    rlimit mine{1024, hard};
    setrlimit(RLIMIT_NOFILE, &mine);
    for (int i = 0; i < 400; ++i) Connect(port);
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int most = 0;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1500) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    most = std::max(most, OpenDescriptors() - before);
  }
  EXPECT_LE(most, 64 + 1) << "one more only while a new connection takes the place of the oldest";
  // The test's own files still open, and a client with the token is answered.
  for (int i = 0; i < 20; ++i) {
    const int f = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(f, 0);
    if (f >= 0) close(f);
  }
  bool closed = false;
  EXPECT_EQ(Statuses(Ask("GET /state" + kWithToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", &closed)),
            std::vector<int>{200});
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace vantrik
