// The exchange with the channel-status server over real loopback TCP: pieces, time-outs,
// bodies that end early or trickle, headers without a number, a server that closes at once,
// an over-long declared body.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
  LoopbackServer server([](int) { LoopbackServer::Sleep(600); });
  auto start = std::chrono::steady_clock::now();
  ChanstatResult r = ChanstatExchange(Req(server.port(), 300), nullptr);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.outcome, ChanstatOutcome::kTimeout);
  EXPECT_GE(ms, 280);
  EXPECT_LT(ms, 2000);
}

// A body that ends before its declared length is handed back with the bytes that did arrive
// and the words for why it ended, whether the server closes, falls silent or resets.
TEST(ChanstatExchange, ShortBodyKeepsWhatArrived) {
  struct Case {
    const char* name;
    std::string sent;  // after the header, which declares 50 bytes
    int thenMs;        // silence before the end of the connection
    bool reset;        // end it with a reset instead of a close
    const char* error;
  };
  const Case cases[] = {
      {"silence after part", "1~0~1~", 600, false, "Read time out after 6 of 50 bytes"},
      {"silence after none", "", 600, false, "Read time out after 0 of 50 bytes"},
      {"close after part", "1~0~1~a~b~2", 0, false,
       "Connection closed by the server after 11 of 50 bytes"},
      {"close after none", "", 0, false, "Connection closed by the server after 0 of 50 bytes"},
      // The pause lets the bytes be read before the reset, which may discard what is unread.
      {"reset after part", "1~0~1~", 100, true, "Connection reset by peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](int fd) {
      LoopbackServer::Send(fd, LoopbackServer::Header(50) + c.sent);
      LoopbackServer::Sleep(c.thenMs);
      if (c.reset) {
        struct linger hard = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
    });
    ChanstatResult r = ChanstatExchange(Req(server.port(), 300), nullptr);
    EXPECT_EQ(r.outcome, ChanstatOutcome::kShortBody);
    EXPECT_EQ(r.header, LoopbackServer::Header(50));
    EXPECT_EQ(r.body, c.sent);
    EXPECT_EQ(r.error, c.error);
  }
}

// Undoes a fake clock whatever way a test ends: left installed it would freeze every later
// deadline.
struct FakeClockInstalled {
  platform::FakeClock clock;
  FakeClockInstalled() { platform::SetClockForTesting(&clock); }
  ~FakeClockInstalled() { platform::SetClockForTesting(nullptr); }
};

// A server that sends one byte per second of the poll's clock, each well inside the time-out:
// the body read still ends one time-out after it began, with the bytes it got by then.
TEST(ChanstatExchange, TrickledBodyEndsAtOneDeadline) {
  FakeClockInstalled fake;
  const std::string body = "1~3~9~A~x~" + std::string(190, 'y');
  bool finished = true;
  ChanstatResult r;
  {
    LoopbackServer server([&](int fd) {
      LoopbackServer::Send(fd, LoopbackServer::Header(static_cast<int>(body.size())));
      finished = LoopbackServer::Trickle(fd, body, 10, [&] { fake.clock.Advance(1000); });
    });
    r = ChanstatExchange(Req(server.port(), 5000), nullptr);
  }
  ASSERT_EQ(r.outcome, ChanstatOutcome::kShortBody) << r.error;
  EXPECT_EQ(r.error.rfind("Read time out after ", 0), 0u) << r.error;
  // The bytes sent before the clock passed the deadline are all read, whatever the timing;
  // more arrive only as far as the reader lags behind the server.
  EXPECT_GE(r.body.size(), 5u);
  EXPECT_LT(r.body.size(), 50u);
  EXPECT_EQ(body.compare(0, r.body.size(), r.body), 0) << r.body;
  EXPECT_FALSE(finished) << "the poll held on to the end of the trickle";
}

// The same for a header sent a byte per second: it ends one time-out after its read began, a
// read error with the bytes it got, instead of waiting as long as each byte keeps coming.
TEST(ChanstatExchange, TrickledHeaderEndsAtOneDeadline) {
  FakeClockInstalled fake;
  const std::string reply = LoopbackServer::Header(20) + std::string(20, 'y');
  bool finished = true;
  ChanstatResult r;
  {
    LoopbackServer server([&](int fd) {
      finished = LoopbackServer::Trickle(fd, reply, 10, [&] { fake.clock.Advance(1000); });
    });
    r = ChanstatExchange(Req(server.port(), 5000), nullptr);
  }
  ASSERT_EQ(r.outcome, ChanstatOutcome::kReadError) << r.error;
  EXPECT_EQ(r.error.rfind("Read time out after ", 0), 0u) << r.error;
  EXPECT_GE(r.header.size(), 5u);
  EXPECT_LT(r.header.size(), 10u);
  EXPECT_FALSE(finished) << "the poll held on to the end of the trickle";
}

TEST(ChanstatExchange, HeaderWithoutNumberReadsNoBody) {
  LoopbackServer server([](int fd) { LoopbackServer::Send(fd, "00000abcde1~0~1~a~b"); });
  ChanstatResult r = ChanstatExchange(Req(server.port()), nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kReply);
  EXPECT_EQ(r.header, "00000abcde");
  EXPECT_EQ(r.body, "");
}

TEST(ChanstatExchange, CloseAtOnceIsAReadError) {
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
    LoopbackServer server([](int) {});
    port = server.port();
  }
  ChanstatResult r = ChanstatExchange(Req(port), nullptr);
  EXPECT_EQ(r.outcome, ChanstatOutcome::kConnectFailed);
  EXPECT_EQ(r.error, "Connection refused");
}

TEST(ChanstatExchange, UnknownHostFailsToConnect) {
  ChanstatRequest req = Req(1);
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

// A program that closes mid-body drops the poll: nothing of it is to be shown any more.
TEST(ChanstatExchange, CancelDuringTheBodyIsNoShortBody) {
  LoopbackServer server([](int fd) {
    LoopbackServer::Send(fd, LoopbackServer::Header(40) + "1~0~");
    LoopbackServer::Sleep(800);
  });
  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    LoopbackServer::Sleep(200);
    cancel = true;
  });
  ChanstatResult r = ChanstatExchange(Req(server.port(), 5000), &cancel);
  stopper.join();
  EXPECT_EQ(r.outcome, ChanstatOutcome::kReadError);
  EXPECT_EQ(r.error, "cancelled");
}

}  // namespace
}  // namespace vantrik
