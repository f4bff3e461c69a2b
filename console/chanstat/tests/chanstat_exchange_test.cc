// The exchange with the channel-status server over real loopback TCP: pieces, time-outs,
// headers without a number, a server that closes at once, an over-long declared body.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "chanstat/chanstat_exchange.h"
#include "chanstat/tests/loopback_server.h"
#include "clock.h"

namespace vantrik {
namespace {

ChanstatRequest Req(int port, int timeoutMs = 1000, int limit = 20240) {
  ChanstatRequest r;
  r.host = "127.0.0.1";
  r.port = port;
  r.request = "S910210000";
  r.bodyLimit = limit;
  r.timeoutMs = timeoutMs;
  return r;
}

TEST(ChanstatExchange, WholeReplyInOneSend) {
  const std::string body = "1~0~12~a~-~2~3~65~Makecall~x";
  // The header, which declares the body's length, and the body leave in a single send, so one read
  // may already hold the whole reply.
  LoopbackServer server([&](int fd) { LoopbackServer::Send(fd, LoopbackServer::Header(static_cast<int>(body.size())) + body); });
  ChanstatResult r = ChanstatExchange(Req(server.port()), nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kReply);
  EXPECT_EQ(r.header, LoopbackServer::Header(static_cast<int>(body.size())));
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(server.request(), "S910210000");
}

TEST(ChanstatExchange, HeaderAndBodyInPieces) {
  const std::string body = "1~0~12~a~-~2~3~65~Makecall~x";
  const std::string all = LoopbackServer::Header(static_cast<int>(body.size())) + body;
  LoopbackServer server([&](int fd) {
    // The reply comes in three pieces, with 50 ms between them: the first stops inside the header
    // and the rest arrive later, so the exchange must keep reading until the header and the
    // declared body are complete.
    LoopbackServer::Send(fd, all.substr(0, 4));
    LoopbackServer::Sleep(50);
    LoopbackServer::Send(fd, all.substr(4, 9));
    LoopbackServer::Sleep(50);
    LoopbackServer::Send(fd, all.substr(13));
  });
  ChanstatResult r = ChanstatExchange(Req(server.port()), nullptr);
  ASSERT_EQ(r.outcome, ChanstatOutcome::kReply);
  EXPECT_EQ(r.body, body);
}

TEST(ChanstatExchange, NoReplyIsATimeOut) {
  // The server accepts but stays silent for 600 ms, twice the 300 ms time-out. The 280 ms lower
  // bound leaves room for timer slack, and the 2000 ms upper bound shows that the wait is not
  // stretched.
  LoopbackServer server([](int) { LoopbackServer::Sleep(600); });
  auto start = std::chrono::steady_clock::now();
  ChanstatResult r = ChanstatExchange(Req(server.port(), 300), nullptr);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.outcome, ChanstatOutcome::kTimeout);
  EXPECT_GE(ms, 280);
  EXPECT_LT(ms, 2000);
}

TEST(ChanstatExchange, BodyThatStopsIsAReadError) {
  LoopbackServer server([](int fd) {
    // The header declares 50 bytes but only the 6 of "1~0~1~" come, then silence. The error must
    // name both counts, as "6 of 50".
    LoopbackServer::Send(fd, LoopbackServer::Header(50) + "1~0~1~");
    LoopbackServer::Sleep(600);
  });
  ChanstatResult r = ChanstatExchange(Req(server.port(), 300), nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kReadError);
  EXPECT_NE(r.error.find("6 of 50"), std::string::npos) << r.error;
}

TEST(ChanstatExchange, HeaderWithoutNumberReadsNoBody) {
  // The first ten bytes hold no number, so no body is read and the bytes after the header are
  // dropped.
  LoopbackServer server([](int fd) { LoopbackServer::Send(fd, "00000abcde1~0~1~a~b"); });
  ChanstatResult r = ChanstatExchange(Req(server.port()), nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kReply);
  EXPECT_EQ(r.header, "00000abcde");
  EXPECT_EQ(r.body, "");
}

TEST(ChanstatExchange, CloseAtOnceIsAReadError) {
  // The handler returns at once, so the server closes the connection without a reply.
  LoopbackServer server([](int) {});
  ChanstatResult r = ChanstatExchange(Req(server.port()), nullptr);
  // The server may be gone before the request leaves (no line) or after (a read error).
  EXPECT_TRUE(r.outcome == ChanstatOutcome::kReadError || r.outcome == ChanstatOutcome::kNotConnected)
      << static_cast<int>(r.outcome);
  EXPECT_TRUE(r.body.empty());
}

TEST(ChanstatExchange, DeclaredLengthOverTheBufferReadsUpToTheBuffer) {
  std::string body(120, 'x');
  LoopbackServer server([&](int fd) {
    // The header declares 99999 bytes and 120 follow, but the limit is 100, so the body must stop
    // at exactly 100. The pause keeps the connection open while it is read.
    LoopbackServer::Send(fd, LoopbackServer::Header(99999) + body);
    LoopbackServer::Sleep(300);
  });
  ChanstatResult r = ChanstatExchange(Req(server.port(), 1000, 100), nullptr);
  ASSERT_EQ(r.outcome, ChanstatOutcome::kReply);
  EXPECT_EQ(r.body.size(), 100u);
}

TEST(ChanstatExchange, RefusedConnection) {
  int port;
  {
    // The server goes out of scope here, so nothing listens on the port it had.
    LoopbackServer server([](int) {});
    port = server.port();
  }
  ChanstatResult r = ChanstatExchange(Req(port), nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kConnectFailed);
  EXPECT_EQ(r.error, "Connection refused");
}

TEST(ChanstatExchange, UnknownHostFailsToConnect) {
  ChanstatRequest req = Req(1);
  // "Error" cannot be resolved as a host, so the connection fails before any port matters.
  req.host = "Error";
  ChanstatResult r = ChanstatExchange(req, nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kConnectFailed);
  EXPECT_FALSE(r.error.empty());
}

TEST(ChanstatExchange, ConnectWaitsNoLongerThanTheTimeOut) {
  // A listener whose accept queue is full drops further connection attempts, so they hang
  // like a host that does not answer.
  int lfd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A backlog of 0 and four non-blocking connects fill the accept queue. The 100 ms sleep lets
  // their handshakes settle before the timed attempt.
  ASSERT_EQ(listen(lfd, 0), 0);
  socklen_t len = sizeof addr;
  getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(f);
  }
  LoopbackServer::Sleep(100);
  auto start = std::chrono::steady_clock::now();
  ChanstatResult r = ChanstatExchange(Req(ntohs(addr.sin_port), 400), nullptr);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  for (int f : fillers) close(f);
  close(lfd);
  // With a 400 ms time-out, the bound shows that connect honours the request's time-out rather
  // than the kernel's own wait.
  EXPECT_LT(ms, 3000);
  if (r.outcome == ChanstatOutcome::kConnectFailed) {
    EXPECT_EQ(r.error, "Connection timed out");
  } else {
    // The kernel let the connection in after all; then the reply never comes.
    EXPECT_EQ(r.outcome, ChanstatOutcome::kTimeout);
  }
}

TEST(ChanstatExchange, CancelEndsTheWait) {
  LoopbackServer server([](int) { LoopbackServer::Sleep(800); });
  std::atomic<bool> cancel{false};
  // The cancel flag is set after 100 ms, while the time-out is 5000 ms and the server stays silent
  // for 800 ms. An end under 1000 ms can therefore come only from the cancel, which is reported as
  // a read error.
  std::thread stopper([&] {
    LoopbackServer::Sleep(100);
    cancel = true;
  });
  auto start = std::chrono::steady_clock::now();
  ChanstatResult r = ChanstatExchange(Req(server.port(), 5000), &cancel);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  stopper.join();
  EXPECT_EQ(r.outcome, ChanstatOutcome::kReadError);
  EXPECT_LT(ms, 1000);
}

}  // namespace
}  // namespace vantrik
