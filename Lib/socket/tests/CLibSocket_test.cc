// CLibSocket against loopback listeners: create, status lines, select, reconnect, close.
#include "CLibSocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "libsocket_internal.h"
#include "socket_test_util.h"

namespace {

using sockettest::CapturedLog;
using sockettest::Listener;
using Clock = std::chrono::steady_clock;

// The port as decimal text, the form the log lines print it in.
std::string PortText(int port) { return std::to_string(port); }

TEST(CLibSocketTest, CreateConnectsAndSaysSo) {
  // Runs once over IPv4 and once over IPv6, each with its own captured log and listener.
  for (int family : {AF_INET, AF_INET6}) {
    CapturedLog log;
    Listener server(family);
    {
      CLibSocket socket;
      ASSERT_EQ(socket.CreateTcpClientSocket(
                    server.Host(), static_cast<unsigned short>(server.Port()), false, 2, 1500),
                1);
      EXPECT_TRUE(socket.IsClient());
      EXPECT_GT(socket.GetSocket(), 0);
      // The connect completed inside the create, so the connection is already queued for Accept.
      int peer = server.Accept();
      ASSERT_GE(peer, 0);
      EXPECT_EQ(socket.Write("ping", 4, 2), 4);
      char buffer[4];
      EXPECT_EQ(recv(peer, buffer, 4, MSG_WAITALL), 4);
      EXPECT_EQ(send(peer, "pong", 4, 0), 4);
      EXPECT_EQ(socket.Read(buffer, 4, 2), 4);
      EXPECT_EQ(std::string(buffer, 4), "pong");
      close(peer);
    }  // destruction closes
    // Checked after the object's destruction, so the "client closed" line comes from the
    // destructor; both lines name the numeric host as it was given.
    const std::string where = std::string("host-ip=") + server.Host() +
                              ", port=" + PortText(server.Port()) + ", protocol=tcp";
    EXPECT_TRUE(log.Has("TRACE", "client started : " + where)) << log.Dump();
    EXPECT_TRUE(log.Has("TRACE", "client closed : " + where)) << log.Dump();
  }
}

TEST(CLibSocketTest, FailedCreateLeavesItIdleAndReconnectMendsIt) {
  CapturedLog log;
  // Bind a port without listening (refused), then listen on the same socket later.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel pick; getsockname below reads the chosen port back.
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
  socklen_t length = sizeof sin;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &length);
  const int port = ntohs(sin.sin_port);

  CLibSocket socket;
  EXPECT_EQ(
      socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(port), false, 2, 1500),
      -1);
  // After the failed create the object is idle: Read, Write and Select all answer -1.
  EXPECT_FALSE(socket.IsClient());
  EXPECT_TRUE(log.Has("INFO",
                      "CLibSocket::CreateClientSocket() : client starting failed : "
                      "host-ip=127.0.0.1, port=" +
                          PortText(port) + ", protocol=tcp"))
      << log.Dump();
  char buffer[4] = {};
  EXPECT_EQ(socket.Read(buffer, 4, 1), -1);
  EXPECT_EQ(socket.Write(buffer, 4, 1), -1);
  EXPECT_EQ(socket.Select(0, 0), -1);

  // Listening on the same socket makes the same port accept, and Reconnect reuses the host and
  // port kept from the failed create.
  ASSERT_EQ(listen(fd, 4), 0);
  int again = socket.Reconnect();
  // Reconnect answers the new descriptor, which GetSocket must then report.
  EXPECT_GT(again, 0);
  EXPECT_EQ(socket.GetSocket(), again);
  EXPECT_TRUE(socket.IsClient());
  // The failed create cleared the address flag, so the line names a "hostname".
  EXPECT_TRUE(log.Has("TRACE", "client reconnected : hostname=127.0.0.1, port=" + PortText(port) +
                                   ", protocol=tcp"))
      << log.Dump();
  close(fd);
}

// The TCP_NODELAY value of the socket, or -1 when getsockopt fails.
int NoDelayOf(int sock) {
  int on = -1;
  socklen_t size = sizeof on;
  if (getsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, &size) != 0) return -1;
  return on;
}

// A request written right after an event's acknowledgement must not wait for the peer's
// delayed ACK, so stream clients turn Nagle's algorithm off, on reconnect too.
TEST(CLibSocketTest, StreamClientsSendWithoutDelay) {
  for (int family : {AF_INET, AF_INET6}) {
    Listener server(family);
    CLibSocket socket;
    ASSERT_EQ(socket.CreateTcpClientSocket(
                  server.Host(), static_cast<unsigned short>(server.Port()), false, 2, 1500),
              1);
    EXPECT_EQ(NoDelayOf(socket.GetSocket()), 1) << "family " << family;
    // Accepting and closing the pending connection keeps the listener's backlog from filling
    // between the two connects.
    close(server.Accept());
    // Reconnect makes a new socket, so the option has to be set on it again.
    ASSERT_GT(socket.Reconnect(), 0);
    EXPECT_EQ(NoDelayOf(socket.GetSocket()), 1) << "family " << family;
    close(server.Accept());
  }
}

TEST(CLibSocketTest, ReconnectToNobodyLeavesItIdle) {
  CapturedLog log;
  // Held by pointer so the listener can be destroyed while the client lives.
  auto server = std::make_unique<Listener>();
  CLibSocket socket;
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server->Port()),
                                         false, 2, 1500),
            1);
  const int port = server->Port();
  close(server->Accept());
  server.reset();  // nobody listens there any more
  EXPECT_EQ(socket.Reconnect(), -1);
  EXPECT_FALSE(socket.IsClient());
  // An idle object answers -1 even for a zero length.
  EXPECT_EQ(socket.Read(nullptr, 0, 1), -1);
  // The failed reconnect has its own line at INFO level, with its own wording and separators.
  EXPECT_TRUE(log.Has(
      "INFO", "connect to server failed, ip=127.0.0.1, port=" + PortText(port) + " protocol=tcp"))
      << log.Dump();
}

TEST(CLibSocketTest, SelectReportsReadableClosedAndUrgent) {
  CapturedLog log;
  Listener server;
  CLibSocket socket;
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         false, 2, 1500),
            1);
  int peer = server.Accept();
  ASSERT_GE(peer, 0);

  auto start = Clock::now();
  // The pair reads as seconds and microseconds here: 0 and 300000 wait about 300 ms, with 10 ms
  // allowed for timer grain, and -2 means nothing arrived.
  EXPECT_EQ(socket.Select(0, 300000), -2);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(socket.Select(0, 0), -2) << "0 polls";

  // One urgent byte; the short sleep lets it reach the client before Select reports it as 3.
  ASSERT_EQ(send(peer, "!", 1, MSG_OOB), 1);
  usleep(50000);
  EXPECT_EQ(socket.Select(1, 0), 3);
  char urgent = 0;
  // Taking the urgent byte out of band leaves only ordinary data for the next Select, which
  // answers 1.
  ASSERT_EQ(recv(socket.GetSocket(), &urgent, 1, MSG_OOB), 1);

  ASSERT_EQ(send(peer, "data", 4, 0), 4);
  EXPECT_EQ(socket.Select(1, 0), 1);
  char buffer[4];
  ASSERT_EQ(socket.Read(buffer, 4, 1), 4);

  close(peer);
  // The peer's close makes the socket readable, and the Read then sees end of stream as 0.
  EXPECT_EQ(socket.Select(1, 0), 1) << "a closed connection is readable";
  EXPECT_EQ(socket.Read(buffer, 4, 1), 0);
  EXPECT_TRUE(log.Has("TRACE", "client started : host-ip=127.0.0.1, port=" +
                                   PortText(server.Port()) + ", protocol=tcp"));
  // Time-outs, urgent data and the peer's close write no line; only the start line is there.
  EXPECT_EQ(log.Lines().size(), 1u) << log.Dump();
}

TEST(CLibSocketTest, SelectOnAClosedDescriptorFailsWithItsLine) {
  CapturedLog log;
  Listener server;
  CLibSocket socket;
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         false, 2, 1500),
            1);
  close(socket.GetSocket());  // behind the object's back
  // select fails with EBADF, and the line carries the connection and that error code.
  EXPECT_EQ(socket.Select(0, 1000), -1);
  EXPECT_TRUE(log.Has("ERROR", "CLibSocket::Select() : select() failed : host-ip=127.0.0.1, port=" +
                                   PortText(server.Port()) +
                                   ", protocol=tcp, error code=" + std::to_string(EBADF)))
      << log.Dump();
  // A negative number of seconds is refused with -1.
  EXPECT_EQ(socket.Select(-1, 0), -1);
}

TEST(CLibSocketTest, ASecondCreateClosesTheFirstConnection) {
  Listener server;
  CLibSocket socket;
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         false, 2, 1500),
            1);
  int first = server.Accept();
  ASSERT_GE(first, 0);
  // The same object creates again while its first connection is still open.
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         false, 2, 1500),
            1);
  char byte;
  pollfd p{first, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  // End of stream within 2 seconds shows the first descriptor was closed by the second create.
  EXPECT_EQ(recv(first, &byte, 1, 0), 0) << "the first connection was closed, not leaked";
  close(first);
}

// The time-out is set once per socket and value; a reconnected socket (which may get the same
// descriptor number) must get it again, or its read would wait for ever.
TEST(CLibSocketTest, ReadTimeOutHoldsAcrossReconnects) {
  Listener server;
  CLibSocket socket;
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         false, 2, 1500),
            1);
  int first = server.Accept();
  char buffer[4];
  // With no data sent, a one-second Read ends in -2.
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 1), -2);
  ASSERT_GT(socket.Reconnect(), 0);
  int second = server.Accept();
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 1), -2);
  // A second Read on the reconnected socket must time out too.
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 1), -2);
  close(first);
  close(second);
}

// ReadSome takes what has arrived in one call, waits only when asked, and leaves Read its own
// time-out: the two share the socket's receive time-out option.
TEST(CLibSocketTest, ReadSomeTakesWhatHasArrivedAndWaitsOnlyWhenAsked) {
  Listener server;
  CLibSocket socket;
  char buffer[64];
  // An idle object answers -1 without touching any socket.
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer, 0), -1) << "Idle";
  ASSERT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         false, 2, 1500),
            1);
  int peer = server.Accept();
  ASSERT_GE(peer, 0);

  auto start = Clock::now();
  // A wait of 0 reads without blocking and answers -2 when nothing is there.
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer, 0), -2);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "0 does not wait (a second would)";
  start = Clock::now();
  // 100 ms must be waited out in full, with 5 ms allowed for timer grain, but not stretched to
  // Read's second.
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer, 100), -2);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(95));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));

  ASSERT_EQ(send(peer, "abcdef", 6, 0), 6);
  usleep(20000);
  // The 64-byte buffer takes all six bytes that have arrived.
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer, 0), 6) << "all that arrived, in one call";
  EXPECT_EQ(std::string(buffer, 6), "abcdef");

  // The bytes come 30 ms into a 2000 ms wait, so ReadSome must return as soon as they arrive.
  std::thread late([peer] {
    usleep(30000);
    send(peer, "xy", 2, 0);
  });
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer, 2000), 2) << "the wait ends with the first bytes";
  late.join();

  start = Clock::now();
  // Read must still wait its full second after ReadSome's shorter waits.
  EXPECT_EQ(socket.Read(buffer, 4, 1), -2);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900)) << "Read waits its own second again";

  close(peer);
  // The peer's close answers 0, not -1 or -2.
  EXPECT_EQ(socket.ReadSome(buffer, sizeof buffer, 100), 0) << "the peer closed";
}

TEST(CLibSocketTest, HostLongerThanItsFieldIsRefused) {
  CapturedLog log;
  CLibSocket socket;
  // Refused before any resolution or connect, leaving the object idle with an ERROR line that
  // quotes the host.
  const std::string host = "127.000.000.001.padding.padding.example";  // 39 characters
  EXPECT_EQ(socket.CreateTcpClientSocket(host.c_str(), 80, false, 2, 1500), -1);
  EXPECT_FALSE(socket.IsClient());
  EXPECT_TRUE(log.Has("ERROR",
                      "CLibSocket::CreateClientSocket() : host name too long or missing, "
                      "host=" +
                          host))
      << log.Dump();
}

TEST(CLibSocketTest, DatagramClientStaysDatagramOnReconnect) {
  CLibSocket socket;
  // A datagram connect needs no peer, so the create succeeds with no server on port 9.
  ASSERT_EQ(socket.CreateClientSocket("127.0.0.1", 9, SOCKET_MODE_UDP, false, 2, 1500), 1);
  // Asks the current descriptor each time, so after Reconnect it checks the new socket.
  auto type = [&] {
    int value = 0;
    socklen_t length = sizeof value;
    getsockopt(socket.GetSocket(), SOL_SOCKET, SO_TYPE, &value, &length);
    return value;
  };
  EXPECT_EQ(type(), SOCK_DGRAM);
  ASSERT_GT(socket.Reconnect(), 0);
  EXPECT_EQ(type(), SOCK_DGRAM);
}

TEST(CLibSocketTest, PingTestGuardsTheConnection) {
  CapturedLog log;
  Listener server;
  // The same probe as the ping's own socket opening: raw first, then the ICMP datagram kind.
  int probe = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (probe < 0) probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (probe < 0) GTEST_SKIP() << "this process may open no ICMP socket to ping with";
  close(probe);
  {
    CLibSocket socket;
    EXPECT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                           true, 2, 1500),
              1)
        << log.Dump();
  }
  // No ICMP socket of either kind: the ping fails, so does the connection, before any connect.
  libsocket_internal::SetPingSocketDenialForTesting(libsocket_internal::kDenyRaw |
                                                    libsocket_internal::kDenyDatagram);
  CLibSocket socket;
  // The denial mask makes the ping's socket opening refuse both kinds, so the ping fails and the
  // create answers -1.
  EXPECT_EQ(socket.CreateTcpClientSocket("127.0.0.1", static_cast<unsigned short>(server.Port()),
                                         true, 2, 1500),
            -1);
  // The mask is process-wide, so it is cleared at once, before any check that could end the test.
  libsocket_internal::SetPingSocketDenialForTesting(0);
  EXPECT_FALSE(socket.IsClient());
  EXPECT_TRUE(log.Has("INFO",
                      "CLibSocket::CreateClientSocket() : ping test failed : "
                      "host-ip=127.0.0.1, port=" +
                          PortText(server.Port()) + ", protocol=tcp"))
      << log.Dump();
  // The first object's connection stays queued even though that object closed it.
  EXPECT_GE(server.Accept(), 0);  // the first object's connection
  // A 200 ms wait that finds nothing shows the failed ping stopped the create before its connect.
  EXPECT_EQ(server.Accept(200), -1) << "no second connection was made";
}

}  // namespace
