// Client sockets by address and by host and service, against listeners on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "libsocket.h"
#include "socket_test_util.h"

namespace {

using sockettest::CapturedLog;
using sockettest::Listener;

// Reads SO_TYPE so a test can tell a stream socket from a datagram socket; if the query fails the
// result stays 0, which matches no type the tests expect.
int SocketType(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
  return type;
}

// Reads SO_DOMAIN, the family the socket was created with, so the parameterised test can check it
// against the listener's family.
int Family(int fd) {
  int family = 0;
  socklen_t length = sizeof family;
  getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &family, &length);
  return family;
}

// Parameterised by address family, and instantiated below with AF_INET and AF_INET6 so the same
// connect-and-read test runs on both loopbacks.
class ByAddressConnects : public ::testing::TestWithParam<int> {};

TEST_P(ByAddressConnects, ReachesTheListenerAndCarriesBytes) {
  CapturedLog log;
  Listener server(GetParam());
  int sock = libsocket_clientsocket(server.Host(), server.Port());
  // The check is GT and not GE because descriptor 0 is treated as "no socket", as the
  // descriptor-zero test below shows.
  ASSERT_GT(sock, 0);
  EXPECT_EQ(SocketType(sock), SOCK_STREAM);
  EXPECT_EQ(Family(sock), GetParam());
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  ASSERT_EQ(send(peer, "hello", 5, 0), 5);
  char buffer[5];
  // The five bytes come from the accepted peer, so a correct read shows the socket reached that
  // listener and no other.
  EXPECT_EQ(libsocket_nvread(sock, buffer, 5, 2), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // The close reports 1 on success, which the last test in this file sets against -1 for a bad
  // descriptor.
  EXPECT_EQ(libsocket_closesocket(sock), 1);
  close(peer);
  // A successful connect writes no log line at all, so any captured line here counts as a failure.
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();
}

INSTANTIATE_TEST_SUITE_P(Loopback, ByAddressConnects, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& p) {
                           // Maps the family to "Ipv4" or "Ipv6" so each instantiated test gets a
                           // readable name.
                           return std::string(p.param == AF_INET ? "Ipv4" : "Ipv6");
                         });

// A refused connect returns -1 and is logged at INFO, not ERROR, as one line with the ip, the port
// and "protocol=tcp".
TEST(LibSocketClient, RefusedConnectWritesTheInfoLine) {
  CapturedLog log;
  sockettest::RefusingPort port;
  EXPECT_EQ(libsocket_clientsocket("127.0.0.1", port.Port()), -1);
  EXPECT_TRUE(log.Has("INFO", "connect to server failed, ip=127.0.0.1, port=" +
                                  std::to_string(port.Port()) + " protocol=tcp"))
      << log.Dump();
}

// Each address here is either not a numeric literal or comes with a port above 65535. Each must
// fail before any connect and write one ERROR line that repeats the address and port exactly as
// given.
TEST(LibSocketClient, ByAddressRefusesWhatIsNoNumericAddress) {
  struct Case {
    const char* address;
    int port;
    const char* shown;
  };
  const Case cases[] = {
      {"255.255.255.255", 80, "255.255.255.255"},  // the parser's "no address" value
      {"localhost", 80, "localhost"},              // names are not looked up here
      {"1.2.3.4.5", 80, "1.2.3.4.5"},
      {"::zz", 80, "::zz"},
      {"127.0.0.1", 70000, "127.0.0.1"},  // no such port
  };
  // A fresh CapturedLog for each case, so a line logged by one case cannot satisfy the check for
  // the next.
  for (const Case& c : cases) {
    CapturedLog log;
    EXPECT_EQ(libsocket_clientsocket(c.address, c.port, SOCKET_MODE_TCP), -1) << c.address;
    EXPECT_TRUE(
        log.Has("ERROR", std::string("libsocket_clientsocket: ip address analysis fail, ip=") +
                             c.shown + ", port=" + std::to_string(c.port) + " protocol=tcp"))
        << log.Dump();
  }
}

// Three spellings of UDP: the mode constant and the protocol names "udp" and "UDP". Each must give
// a datagram socket, even with an unknown service name or with a null host and service.
TEST(LibSocketClient, DatagramModesGiveUnconnectedDatagramSockets) {
  int byMode = libsocket_clientsocket("127.0.0.1", 9, SOCKET_MODE_UDP);
  int byLower = libsocket_clientsocket("127.0.0.1", "no-such-service", "udp");
  int byUpper = libsocket_clientsocket(nullptr, nullptr, "UDP");
  for (int fd : {byMode, byLower, byUpper}) {
    ASSERT_GT(fd, 0);
    EXPECT_EQ(SocketType(fd), SOCK_DGRAM);
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // getpeername fails on each socket, so none of them was connected to the host and port it was
    // given.
    EXPECT_NE(getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length), 0) << "not connected";
    libsocket_closesocket(fd);
  }
}

TEST(LibSocketClient, MixedCaseUdpIsAStreamConnection) {
  CapturedLog log;
  // "Udp" is neither spelling of the datagram protocol, so a stream connect is attempted and
  // the service must resolve; an unknown service fails the resolution with its lines.
  EXPECT_EQ(libsocket_clientsocket("127.0.0.1", "no-such-service-x", "Udp"), -1);
  // Two ERROR lines are expected, in this order: the resolver's line naming the service, then the
  // caller's summary, which repeats the protocol string as passed ("Udp").
  EXPECT_TRUE(log.Has("ERROR",
                      "libsocket_getsockaddr_in: getservbyname failed : service port not found of "
                      "name 'no-such-service-x'."))
      << log.Dump();
  EXPECT_TRUE(log.Has("ERROR",
                      "libsocket_clientsocket: libsocket_getsockaddr_in() failed, "
                      "hostname=127.0.0.1, service=no-such-service-x, protocol=Udp"))
      << log.Dump();
}

TEST(LibSocketClient, UnknownHostWritesBothErrorLines) {
  CapturedLog log;
  EXPECT_EQ(libsocket_clientsocket("no-such-host.invalid", "9", "tcp"), -1);
  // The host fails to resolve, so the resolver's gethostbyname line names the host and the summary
  // line repeats host, service and protocol.
  EXPECT_TRUE(log.Has("ERROR",
                      "libsocket_getsockaddr_in: gethostbyname failed : host address not found of "
                      "name 'no-such-host.invalid'."))
      << log.Dump();
  EXPECT_TRUE(log.Has("ERROR",
                      "libsocket_clientsocket: libsocket_getsockaddr_in() failed, "
                      "hostname=no-such-host.invalid, service=9, protocol=tcp"))
      << log.Dump();
}

TEST(LibSocketClient, ConnectGivesUpAfterTheConnectTimeOut) {
  CapturedLog log;
  // A listener whose accept queue is full drops further SYNs, so a connect would wait for the
  // kernel's retries (two minutes) if nothing bounded it.
  Listener server(AF_INET, 0);
  std::vector<int> queued;
  // Four nonblocking connects are started and left open until the end of the test, so the
  // listener's accept queue stays full while the timed connect runs.
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(static_cast<uint16_t>(server.Port()));
    connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    queued.push_back(fd);
  }
  // The 100 ms pause lets the queued handshakes settle before the timed connect starts.
  usleep(100000);
  // The timeout is in milliseconds. With 700 the check accepts 650 to 5000 ms, which leaves room
  // for timer slack below and scheduling delay above.
  libsocket_set_connect_timeout(700);
  auto start = std::chrono::steady_clock::now();
  int sock = libsocket_clientsocket("127.0.0.1", server.Port());
  auto took = std::chrono::steady_clock::now() - start;
  // Reset before the checks so a failed expectation cannot leave 700 ms in force for later tests.
  // The getter then reports 21000, so 0 selects that value rather than "no wait".
  libsocket_set_connect_timeout(0);
  EXPECT_EQ(libsocket_get_connect_timeout(), 21000);
  EXPECT_EQ(sock, -1);
  EXPECT_GE(took, std::chrono::milliseconds(650));
  EXPECT_LT(took, std::chrono::milliseconds(5000));
  EXPECT_TRUE(log.Has("INFO", "connect to server failed, ip=127.0.0.1, port=" +
                                  std::to_string(server.Port()) + " protocol=tcp"))
      << log.Dump();
  for (int fd : queued) close(fd);
}

TEST(LibSocketClient, ConnectedSocketIsBlockingForTheTransfers) {
  Listener server;
  int sock = libsocket_clientsocket("127.0.0.1", server.Port());
  ASSERT_GT(sock, 0);
  // Whatever the connect does to keep within its timeout, the socket it returns must have
  // O_NONBLOCK clear so later transfers block.
  EXPECT_EQ(fcntl(sock, F_GETFL) & O_NONBLOCK, 0);
  libsocket_closesocket(sock);
}

TEST(LibSocketClient, SocketNeverLandsOnDescriptorZero) {
  // With standard input closed the next socket would be descriptor 0, which every caller
  // reads as "no socket".
  Listener server;
  // Standard input is kept in a duplicate and put back with dup2, so later tests still find
  // descriptor 0 open.
  int saved = dup(0);
  close(0);
  int sock = libsocket_clientsocket(server.Host(), server.Port());
  EXPECT_GT(sock, 0);
  if (sock > 0) libsocket_closesocket(sock);
  dup2(saved, 0);
  close(saved);
}

// The first close of an open descriptor gives 1. Closing it a second time, or closing -1, gives
// -1, so the result tells a real close from a bad descriptor.
TEST(LibSocketClient, ClosesocketReportsWhatHappened) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(libsocket_closesocket(fd), 1);
  EXPECT_EQ(libsocket_closesocket(fd), -1);
  EXPECT_EQ(libsocket_closesocket(-1), -1);
}

}  // namespace
