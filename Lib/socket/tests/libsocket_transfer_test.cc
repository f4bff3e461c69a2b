// Whole-buffer transfers over real loopback connections: lengths, time-outs, a peer that goes.
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "libsocket.h"
#include "socket_test_util.h"

namespace {

using sockettest::CapturedLog;
using sockettest::Listener;
using Clock = std::chrono::steady_clock;

// A connected pair: `client` from the library, `peer` accepted by the listener.
struct Connection {
  // Declared first, so the listener exists before the constructor body connects to it; members are
  // built in declaration order.
  Listener server;
  int client = -1;
  int peer = -1;
  explicit Connection(int family = AF_INET) : server(family) {
    // The connect completes through the listener's backlog before Accept runs, so one thread can
    // do both.
    client = libsocket_clientsocket(server.Host(), server.Port());
    peer = server.Accept();
  }
  ~Connection() {
    // Uses the same "> 0" test as the tests, so a failed client of -1 is never closed.
    if (client > 0) close(client);
    if (peer >= 0) close(peer);
  }
};

TEST(LibSocketTransfer, ZeroLengthReturnsAtOnceWithoutReading) {
  Connection c;
  ASSERT_GT(c.client, 0);
  ASSERT_EQ(send(c.peer, "x", 1, 0), 1);
  char byte = 0;
  // A zero length returns 0 without receiving, so the byte sent above stays queued, as the read of
  // one byte below shows.
  EXPECT_EQ(libsocket_nvread(c.client, &byte, 0, 1), 0);
  EXPECT_EQ(libsocket_nvwrite(c.client, "y", 0, 1), 0);
  EXPECT_EQ(libsocket_nvread(c.client, &byte, 1, 1), 1);
  EXPECT_EQ(byte, 'x') << "the zero-length read left the byte in place";
}

TEST(LibSocketTransfer, NegativeLengthOrNoBufferFailsWithoutTouchingMemory) {
  Connection c;
  ASSERT_GT(c.client, 0);
  char buffer[8];
  // Each call is rejected with -1 before any transfer, whether the length is negative or the
  // buffer is null.
  EXPECT_EQ(libsocket_nvread(c.client, buffer, -1, 1), -1);
  EXPECT_EQ(libsocket_nvwrite(c.client, buffer, -5, 1), -1);
  EXPECT_EQ(libsocket_nvread(c.client, nullptr, 4, 1), -1);
  EXPECT_EQ(libsocket_nvwrite(c.client, nullptr, 4, 1), -1);
}

// The parameter is the address family, AF_INET or AF_INET6.
class WholeBuffers : public ::testing::TestWithParam<int> {};

TEST_P(WholeBuffers, MoveLargeBuffersWholeBothWays) {
  Connection c(GetParam());
  ASSERT_GT(c.client, 0);
  std::vector<char> out(300000);
  // Each byte is (i*7+3) truncated to char, for example i=1 gives 10, so lost or reordered bytes
  // change the final comparison.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 7 + 3);
  std::vector<char> echoed(out.size());
  // The peer echoes in odd-sized pieces, so the reader must gather many partial receives.
  std::thread echo([&] {
    std::vector<char> piece(1000);
    size_t total = 0;
    while (total < out.size()) {
      ssize_t got = recv(c.peer, piece.data(), piece.size(), 0);
      if (got <= 0) break;
      // MSG_NOSIGNAL turns a write to a closed client into an error return instead of a SIGPIPE
      // that would end the process.
      send(c.peer, piece.data(), static_cast<size_t>(got), MSG_NOSIGNAL);
      total += static_cast<size_t>(got);
    }
  });
  // Reading runs alongside the write. Otherwise the echoed data would fill the socket buffers, the
  // echo thread would block, and nvwrite of 300000 bytes would stall until it timed out.
  std::thread reader([&] {
    EXPECT_EQ(libsocket_nvread(c.client, echoed.data(), static_cast<int>(echoed.size()), 5),
              static_cast<int>(echoed.size()));
  });
  EXPECT_EQ(libsocket_nvwrite(c.client, out.data(), static_cast<int>(out.size()), 5),
            static_cast<int>(out.size()));
  reader.join();
  echo.join();
  EXPECT_EQ(echoed, out);
}

INSTANTIATE_TEST_SUITE_P(Loopback, WholeBuffers, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& p) {
                           // Gives the two instances readable suffixes instead of the raw family
                           // numbers.
                           return std::string(p.param == AF_INET ? "Ipv4" : "Ipv6");
                         });

TEST(LibSocketTransfer, ReadFromSilentPeerTimesOutWithMinusTwo) {
  CapturedLog log;
  Connection c;
  ASSERT_GT(c.client, 0);
  char buffer[16];
  auto start = Clock::now();
  // Nothing is ever sent, so after the one-second time-out the read returns -2.
  EXPECT_EQ(libsocket_nvread(c.client, buffer, sizeof buffer, 1), -2);
  auto took = Clock::now() - start;
  // The bounds bracket the one-second time-out with a little slack on each side.
  EXPECT_GE(took, std::chrono::milliseconds(950));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  timeval limit{};
  socklen_t length = sizeof limit;
  // Reading SO_RCVTIMEO back shows that nvread sets the time-out on the socket and leaves it
  // there.
  getsockopt(c.client, SOL_SOCKET, SO_RCVTIMEO, &limit, &length);
  EXPECT_EQ(limit.tv_sec, 1) << "the time-out stays on the socket";
  // A time-out writes no log line.
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();
}

TEST(LibSocketTransfer, ZeroOrNegativeTimeOutMeansSixtySeconds) {
  Connection c;
  ASSERT_GT(c.client, 0);
  // Two bytes are queued so each of the two passes reads one at once, and the pass checks only
  // what time-out was stored.
  ASSERT_EQ(send(c.peer, "ab", 2, 0), 2);
  char buffer[2];
  for (int timeout : {0, -3}) {
    ASSERT_EQ(libsocket_nvread(c.client, buffer, 1, timeout), 1);
    timeval limit{};
    socklen_t length = sizeof limit;
    getsockopt(c.client, SOL_SOCKET, SO_RCVTIMEO, &limit, &length);
    EXPECT_EQ(limit.tv_sec, 60) << timeout;
  }
}

TEST(LibSocketTransfer, WriteToPeerThatDoesNotReadTimesOutWithMinusTwo) {
  Connection c;
  ASSERT_GT(c.client, 0);
  int small = 4096;
  // Small buffers on both ends fill quickly, so the 8 MiB (8<<20 = 8388608 bytes) write blocks
  // long before it is done and hits its one-second time-out with -2.
  setsockopt(c.client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(c.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::vector<char> block(8 << 20, 'z');
  auto start = Clock::now();
  EXPECT_EQ(libsocket_nvwrite(c.client, block.data(), static_cast<int>(block.size()), 1), -2);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
}

TEST(LibSocketTransfer, PeerClosingAfterHalfABlockGivesZeroNotTheHalf) {
  Connection c;
  ASSERT_GT(c.client, 0);
  // Four bytes then end-of-stream, while eight are asked for. The partial data is not returned;
  // the result is 0.
  ASSERT_EQ(send(c.peer, "half", 4, 0), 4);
  shutdown(c.peer, SHUT_WR);
  char buffer[8];
  EXPECT_EQ(libsocket_nvread(c.client, buffer, sizeof buffer, 2), 0);
}

TEST(LibSocketTransfer, WritingToAResetConnectionFailsWithItsLineAndNoSignal) {
  CapturedLog log;
  Connection c;
  ASSERT_GT(c.client, 0);
  // Close the peer with unread data pending, which answers with a reset.
  ASSERT_EQ(send(c.client, "unread", 6, MSG_NOSIGNAL), 6);
  // The pause lets "unread" reach the peer first. Closing with data still unread, with linger set
  // to zero, then sends a reset.
  usleep(50000);
  linger hard{1, 0};
  setsockopt(c.peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(c.peer);
  c.peer = -1;
  usleep(50000);
  // Without MSG_NOSIGNAL the second send would raise SIGPIPE and end this test program.
  std::vector<char> block(100000, 'q');
  // The first write meets the reset (ECONNRESET) and the second writes to a socket already known
  // dead (EPIPE). Each fails with -1 and its own INFO line.
  int first = libsocket_nvwrite(c.client, block.data(), static_cast<int>(block.size()), 2);
  int second = libsocket_nvwrite(c.client, block.data(), static_cast<int>(block.size()), 2);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, -1);
  EXPECT_TRUE(log.Has(
      "INFO", "libsocket_nvwrite(): send() failed : error code=" + std::to_string(ECONNRESET)))
      << log.Dump();
  EXPECT_TRUE(
      log.Has("INFO", "libsocket_nvwrite(): send() failed : error code=" + std::to_string(EPIPE)))
      << log.Dump();
}

TEST(LibSocketTransfer, ReadingFromAResetConnectionIsMinusOneWithoutALine) {
  CapturedLog log;
  Connection c;
  ASSERT_GT(c.client, 0);
  linger hard{1, 0};
  setsockopt(c.peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(c.peer);
  c.peer = -1;
  usleep(50000);
  char buffer[4];
  // A reset seen while reading gives -1 and writes no log line, unlike the write side.
  EXPECT_EQ(libsocket_nvread(c.client, buffer, sizeof buffer, 2), -1);
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();
}

TEST(LibSocketTransfer, UnconnectedSocketReadsAsGone) {
  CapturedLog log;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  char buffer[4];
  // recv on a socket that was never connected fails with ENOTCONN. nvread counts that as a closed
  // peer: 0 and no log line.
  EXPECT_EQ(libsocket_nvread(fd, buffer, sizeof buffer, 1), 0);  // ENOTCONN
  close(fd);
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();
}

// A connection whose peer stops answering breaks with ETIMEDOUT, the keep-alive case: in a
// private network namespace, take loopback down under an open connection and let the kernel's
// user time-out run out.
TEST(LibSocketTransfer, ConnectionBrokenByTimeOutGivesZeroAndTheKeepAliveLine) {
  // Created before the fork, so the child inherits the log setup and writes into the directory the
  // parent reads after each run.
  CapturedLog log;
  for (bool reading : {true, false}) {
    // The lambda runs in a forked child in its own namespace. Only its returned text comes back,
    // so failures are gathered with Check, not with EXPECT.
    std::string report = sockettest::InPrivateNetwork([reading] {
      std::string failures;
      Connection c;
      if (c.client <= 0 || c.peer < 0) return std::string("no connection");
      // Keep-alive probes after 1 s idle, every 1 s, one probe only (reusing on = 1), and a 300 ms
      // user time-out. Once loopback is down, the kernel breaks the connection with ETIMEDOUT
      // within about a second.
      int on = 1, idle = 1, userTimeout = 300;
      setsockopt(c.client, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
      setsockopt(c.client, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
      setsockopt(c.client, IPPROTO_TCP, TCP_KEEPINTVL, &idle, sizeof idle);
      setsockopt(c.client, IPPROTO_TCP, TCP_KEEPCNT, &on, sizeof on);
      setsockopt(c.client, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
      sockettest::SetLoopback(false);
      char buffer[64] = {};
      // The data is never acknowledged, which starts the user time-out running.
      send(c.client, "unanswered", 10, MSG_NOSIGNAL);  // never acknowledged now
      int result;
      if (reading) {
        // The 10 s read time-out is far longer than the kernel's break, so the result reflects
        // ETIMEDOUT rather than -2.
        result = libsocket_nvread(c.client, buffer, sizeof buffer, 10);
      } else {
        // By the time nvwrite runs the error is already pending, so the write reports it right
        // away.
        usleep(1500000);  // the connection is broken by now
        result = libsocket_nvwrite(c.client, buffer, sizeof buffer, 10);
      }
      sockettest::Check(failures, result == 0, "result " + std::to_string(result));
      return failures;
    });
    // rfind at position 0 tests for the "skip:" prefix.
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "") << (reading ? "reading" : "writing");
  }
  // 110 is the Linux value of ETIMEDOUT. Both the read and the write path must log this same ERROR
  // text.
  const char* broken =
      " : error code=110 [The connection has been broken due to \"keep-alive\" activity "
      "detecting a failure while the operation was in progress.]";
  EXPECT_TRUE(log.Has("ERROR", std::string("libsocket_nvread(): recv() failed") + broken))
      << log.Dump();
  EXPECT_TRUE(log.Has("ERROR", std::string("libsocket_nvwrite(): send() failed") + broken))
      << log.Dump();
}

}  // namespace
