// The reachability ping of loopback, over raw and datagram ICMP sockets, and its failures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "libsocket.h"
#include "libsocket_internal.h"
#include "socket_test_util.h"

namespace {

using sockettest::CapturedLog;
using sockettest::Check;
using Clock = std::chrono::steady_clock;

// Every field starts at -1, so a check can tell a value the ping wrote from one it left alone.
struct Stats {
  int sent = -1, received = -1, minMs = -1, maxMs = -1, avgMs = -1, lastTtl = -1;
};

// Passes 128 as the TTL to send, which the reply lines report as sTTL=128. The tests expect 1 when
// every request is answered, 0 when requests were sent but some or all timed out, and -1 when
// nothing could be sent.
int Ping(const char* dest, int count, int timeoutMs, Stats* s, bool progress = false,
         int dataSize = 32) {
  return libsocket_ping(dest, dataSize, count, timeoutMs, 128, &s->sent, &s->received, &s->minMs,
                        &s->maxMs, &s->avgMs, &s->lastTtl, progress);
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// Leaves the seam as it found it, whatever the test does.
struct DenialGuard {
  // Sets which socket kinds the ping's socket creation refuses. The destructor clears the mask to
  // 0, so the denial ends with the guard's scope, even when a failed assertion returns early.
  explicit DenialGuard(int mask) { libsocket_internal::SetPingSocketDenialForTesting(mask); }
  ~DenialGuard() { libsocket_internal::SetPingSocketDenialForTesting(0); }
};

// May this process open an ICMP datagram socket? (Its group inside net.ipv4.ping_group_range.)
bool DatagramPingAllowed() {
  int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Opening a raw ICMP socket tells whether this process has the privilege. Together with
// DatagramPingAllowed it decides whether a test skips or which result it expects.
bool RawAllowed() {
  int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The ping keeps the family of its first destination for the process; every test starts
// without one, as a fresh process does, whatever ran before it in this one.
class LibSocketPing : public ::testing::Test {
 protected:
  // Forgetting the family both before and after each test, so a test neither inherits a family
  // from an earlier test nor passes one on.
  void SetUp() override { libsocket_internal::ForgetPingFamilyForTesting(); }
  void TearDown() override { libsocket_internal::ForgetPingFamilyForTesting(); }
};

class PingLoopback : public ::testing::TestWithParam<const char*> {
 protected:
  // Only SetUp forgets the family here. That is enough because every test in this suite starts by
  // forgetting it.
  void SetUp() override { libsocket_internal::ForgetPingFamilyForTesting(); }
};

TEST_P(PingLoopback, EveryRequestIsAnswered) {
  CapturedLog log;
  // With neither socket kind open the ping cannot succeed, so the test skips instead of failing.
  if (!RawAllowed() && !DatagramPingAllowed()) {
    GTEST_SKIP() << "neither ICMP socket kind is open to this process; see the refusal tests";
  }
  Stats s;
  // Three requests with a 1500 ms timeout each. Progress is on, so the TRACE lines checked below
  // are written.
  EXPECT_EQ(Ping(GetParam(), 3, 1500, &s, true), 1) << log.Dump();
  EXPECT_EQ(s.sent, 3);
  EXPECT_EQ(s.received, 3);
  EXPECT_GE(s.minMs, 0);
  EXPECT_LE(s.minMs, s.maxMs);
  EXPECT_LE(s.minMs, s.avgMs);
  EXPECT_LE(s.avgMs, s.maxMs);
  // lastTtl comes from the reply, and a valid TTL lies between 1 and 255.
  EXPECT_GT(s.lastTtl, 0) << "the reply's TTL or hop limit";
  EXPECT_LE(s.lastTtl, 255);
  const std::string dest = GetParam();
  EXPECT_TRUE(log.Has("TRACE", "Pinging " + dest + " with 32 bytes of data")) << log.Dump();
  int replies = 0;
  // A line counts only if it names the destination, shows 32 bytes and carries sTTL=128 together
  // with gTTL equal to lastTtl. So all three loopback replies are expected to carry the same TTL.
  for (const std::string& line : log.Lines()) {
    if (line.find("[LIBSOCKET] Reply from " + dest + ": bytes=32 time") != std::string::npos &&
        line.find("sTTL=128, gTTL=" + std::to_string(s.lastTtl)) != std::string::npos) {
      ++replies;
    }
  }
  EXPECT_EQ(replies, 3) << log.Dump();
}

INSTANTIATE_TEST_SUITE_P(Families, PingLoopback, ::testing::Values("127.0.0.1", "::1"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           // Names each instance by the first character of its parameter: "Ipv6"
                           // when the address starts with ':', otherwise "Ipv4".
                           return std::string(p.param[0] == ':' ? "Ipv6" : "Ipv4");
                         });

// The first destination resolved fixes the family for the process: an address of the other
// family is then asked for with this family's hint and is no destination at all. Resolution
// comes before the socket, so this holds whether or not the process may ping.
TEST_F(LibSocketPing, TheFirstResolvedFamilyIsKeptForTheProcess) {
  struct Case {
    const char* first;
    int family;
    const char* other;
  } const cases[] = {{"127.0.0.1", AF_INET, "::1"}, {"::1", AF_INET6, "127.0.0.1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // Forgotten again for each case, so the second case starts with no family, as the first one
    // does.
    libsocket_internal::ForgetPingFamilyForTesting();
    EXPECT_EQ(libsocket_internal::PingFamily(), AF_UNSPEC);
    Stats s;
    // A count of 0 resolves the destination and fixes the family without sending. The result is
    // ignored because the family is kept whether or not a socket opens.
    Ping(c.first, 0, 100, &s);  // resolves, sends nothing
    EXPECT_EQ(libsocket_internal::PingFamily(), c.family);
    CapturedLog log;
    // The other family's literal now fails resolution. The ping returns -1, sends nothing and
    // writes exactly two INFO lines.
    EXPECT_EQ(Ping(c.other, 1, 100, &s), -1);
    EXPECT_EQ(s.sent, 0);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u) << log.Dump();
    // Only the start of the resolver's line is compared, because the text after the address varies
    // from system to system.
    EXPECT_TRUE(StartsWith(lines[0], CapturedLog::Expected("INFO", "libsocket_resolve_address:: Invalid address " +
                                                                       std::string(c.other))))
        << lines[0];
    EXPECT_EQ(lines[1], CapturedLog::Expected("INFO", "libsocket_ping:: bad destination name : " +
                                                          std::string(c.other)));
    EXPECT_EQ(libsocket_internal::PingFamily(), c.family) << "a failed resolution keeps what was kept";
  }
}

// Before any destination was resolved there is no family to stamp a request for; after, the
// sequence is the low 16 bits of the tick, low byte first.
TEST_F(LibSocketPing, TheSequenceIsStampedOnceAFamilyIsKept) {
  platform::FakeClock clock;
  // Moves the fake tick so its low 16 bits read 0x1234. The step is 0x1234 minus the current low
  // bits plus 0x10000, which is always positive. For example, low bits 0x5000 give a step of
  // 0xC234, ending at 0x11234.
  clock.Advance(0x1234 - static_cast<std::int64_t>(clock.Tick() & 0xFFFF) + 0x10000);
  platform::SetClockForTesting(&clock);
  unsigned char message[8 + 4];
  libsocket_init_icmp_header(message, 4);
  // Marks the sequence bytes with 0xAA. With no family kept yet, libsocket_set_icmp_sequence
  // leaves them unchanged.
  message[6] = message[7] = 0xAA;
  libsocket_set_icmp_sequence(message);
  EXPECT_EQ(message[6], 0xAA);
  EXPECT_EQ(message[7], 0xAA);
  Stats s;
  // A count-0 ping to an IPv4 literal keeps a family without sending. After it, the sequence is
  // stamped low byte first: 0x34 then 0x12.
  Ping("127.0.0.1", 0, 100, &s);
  libsocket_set_icmp_sequence(message);
  // The real clock is put back before the expectations, so the fake clock does not outlive this
  // test.
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(message[6], 0x34);
  EXPECT_EQ(message[7], 0x12);
}

TEST_F(LibSocketPing, QuietWithoutProgressAndNullOutputs) {
  CapturedLog log;
  if (!RawAllowed() && !DatagramPingAllowed()) GTEST_SKIP() << "no ICMP socket for this process";
  // Data size 0, two requests, TTL 64, every output pointer null and progress off. Null outputs
  // must be accepted, and a successful ping must log nothing.
  EXPECT_EQ(libsocket_ping("127.0.0.1", 0, 2, 1500, 64, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, false),
            1);
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();
}

TEST_F(LibSocketPing, CountZeroSendsNothingAndSucceeds) {
  Stats s;
  // Even with count 0 the socket is opened, so the result is 1 only if some ICMP socket kind is
  // allowed, and -1 otherwise.
  EXPECT_EQ(Ping("127.0.0.1", 0, 1500, &s), DatagramPingAllowed() || RawAllowed() ? 1 : -1);
  EXPECT_EQ(s.sent, 0);
  EXPECT_EQ(s.received, 0);
  // With no reply, the statistics keep their starting values: this shortest value, longest 0,
  // average 0 and TTL 0.
  EXPECT_EQ(s.minMs, 268435455);
  EXPECT_EQ(s.maxMs, 0);
  EXPECT_EQ(s.avgMs, 0);
  EXPECT_EQ(s.lastTtl, 0);
}

TEST_F(LibSocketPing, UnresolvableDestinationGivesTwoInfoLines) {
  CapturedLog log;
  Stats s;
  // An unresolvable host fails before any socket, with the same two-line pattern as a wrong-family
  // address.
  EXPECT_EQ(Ping("no-such-host.invalid", 2, 100, &s), -1);
  EXPECT_EQ(s.sent, 0);
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u) << log.Dump();
  EXPECT_TRUE(
      StartsWith(lines[0], CapturedLog::Expected("INFO",
                                                 "libsocket_resolve_address:: Invalid address "
                                                 "no-such-host.invalid, getaddrinfo failed : "
                                                 "error code = ")))
      << lines[0];
  EXPECT_EQ(lines[1], CapturedLog::Expected("INFO",
                                            "libsocket_ping:: bad destination name : "
                                            "no-such-host.invalid"));
}

TEST_F(LibSocketPing, NoIcmpSocketOfEitherKindIsAnErrorWithItsReason) {
  for (const char* dest : {"127.0.0.1", "::1"}) {
    libsocket_internal::ForgetPingFamilyForTesting();
    CapturedLog log;
    // Both socket kinds are refused through the seam, so each family must report the failed socket
    // and then the summary line. The summary gives the raw refusal code and the datagram refusal
    // code.
    DenialGuard deny(libsocket_internal::kDenyRaw | libsocket_internal::kDenyDatagram);
    Stats s;
    EXPECT_EQ(Ping(dest, 2, 100, &s), -1);
    EXPECT_EQ(s.sent, 0);
    const std::string d = dest;
    EXPECT_TRUE(
        log.Has("ERROR", "libsocket_ping:: socket failed : error code = 13, destination=" + d))
        << log.Dump();
    EXPECT_TRUE(log.Has("ERROR",
                        "libsocket_ping:: no ICMP socket : a raw socket needs CAP_NET_RAW (error "
                        "code = 1) and the ICMP datagram socket was refused (error code = 13; it "
                        "is allowed only to the groups in net.ipv4.ping_group_range), "
                        "destination=" +
                            d))
        << log.Dump();
  }
}

TEST_F(LibSocketPing, WithoutRawSocketsTheSystemsDatagramRuleDecides) {
  // What this machine allows, checked either way: the datagram socket answers when the group
  // is inside net.ipv4.ping_group_range, else the refusal is reported.
  CapturedLog log;
  // Only raw sockets are refused, so the ping falls back to the datagram socket. Whether that
  // works depends on this machine's ping_group_range, so the expectation follows
  // DatagramPingAllowed.
  DenialGuard deny(libsocket_internal::kDenyRaw);
  Stats s;
  int result = Ping("127.0.0.1", 2, 1500, &s);
  if (DatagramPingAllowed()) {
    EXPECT_EQ(result, 1) << log.Dump();
    EXPECT_EQ(s.received, 2);
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(
        log.Has("ERROR", "libsocket_ping:: socket failed : error code = 13, destination=127.0.0.1"))
        << log.Dump();
  }
}

// In a network namespace of its own the test may allow datagram ICMP sockets to every group,
// so the unprivileged path is run for real whatever the machine's setting.
TEST_F(LibSocketPing, DatagramSocketPingsBothFamilies) {
  CapturedLog log;
  // The lambda reports through the text it returns: empty when every check held, "skip:" plus a
  // reason when setup was impossible, and otherwise the failures Check appended. The test reads
  // the report that way below.
  std::string report = sockettest::InPrivateNetwork([] {
    std::string failures;
    // The range 0 to 2147483647 admits every group id inside the private namespace, so the
    // datagram socket is allowed whatever the host's own setting.
    if (!sockettest::WriteProcFile("/proc/sys/net/ipv4/ping_group_range", "0 2147483647")) {
      return std::string("skip: cannot allow datagram ICMP sockets");
    }
    // Raw sockets are refused inside the namespace too, so a privileged run still takes the
    // datagram path.
    DenialGuard deny(libsocket_internal::kDenyRaw);
    for (const char* dest : {"127.0.0.1", "::1"}) {
      libsocket_internal::ForgetPingFamilyForTesting();
      Stats s;
      int result = Ping(dest, 2, 1500, &s, true);
      Check(failures, result == 1, std::string(dest) + " result " + std::to_string(result));
      Check(failures, s.sent == 2 && s.received == 2, std::string(dest) + " counts");
      Check(failures, s.lastTtl > 0, std::string(dest) + " ttl " + std::to_string(s.lastTtl));
    }
    return failures;
  });
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "") << log.Dump();
  // The TRACE line is written inside the private network run but is expected to reach the
  // CapturedLog made outside it.
  EXPECT_TRUE(log.Has("TRACE", "Pinging ::1 with 32 bytes of data")) << log.Dump();
}

// A destination that does not answer: loopback told to ignore echo requests, in a namespace
// of its own.
TEST_F(LibSocketPing, SilentHostTimesOutEachRequest) {
  CapturedLog log;
  std::string report = sockettest::InPrivateNetwork([] {
    std::string failures;
    // The kernel then ignores echo requests on this loopback, so every request must time out.
    if (!sockettest::WriteProcFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) {
      return std::string("skip: cannot silence echo replies");
    }
    Stats s;
    auto start = Clock::now();
    // Two requests at 400 ms each. The 780 ms floor is 800 ms less 20 ms of timer slack, and the
    // 3000 ms ceiling catches a wait that does not end.
    int result = Ping("127.0.0.1", 2, 400, &s, true);
    auto took = Clock::now() - start;
    Check(failures, result == 0, "result " + std::to_string(result));
    Check(failures, took >= std::chrono::milliseconds(780), "returned early");
    Check(failures, took < std::chrono::milliseconds(3000), "waited too long");
    Check(failures, s.sent == 2 && s.received == 0, "counts");
    // With no reply, the statistics keep the starting values seen in the count-zero test.
    Check(failures, s.minMs == 268435455 && s.maxMs == 0 && s.avgMs == 0 && s.lastTtl == 0,
          "statistics moved");
    return failures;
  });
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
  int timedOut = 0;
  for (const std::string& line : log.Lines()) {
    // One "Request timed out." line is expected for each unanswered request.
    if (line == CapturedLog::Expected("TRACE", "Request timed out.")) ++timedOut;
  }
  EXPECT_EQ(timedOut, 2) << log.Dump();
}

// Answers the echo requests that reach loopback in place of the kernel (told to ignore them):
// request n (from 1) is answered after the test's clock has moved delaysMs[n - 1] ms, or not at
// all when that is negative.
class EchoResponder {
 public:
  // Opens a raw ICMP socket and starts the answering thread only if the socket opened. ok()
  // reports this, so a test can skip when raw sockets are refused.
  EchoResponder(platform::FakeClock* clock, std::vector<int> delaysMs)
      : clock_(clock), delays_(std::move(delaysMs)) {
    fd_ = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  // stop_ is set before the join, so Run leaves its loop within one 20 ms poll. The socket is
  // closed only after the thread can no longer use it.
  ~EchoResponder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  // Handles requests in arrival order and makes one decision per delay entry. It ends when the
  // list is used up or stop_ is set. The short poll keeps stop_ checked often.
  void Run() {
    size_t next = 0;
    unsigned char packet[2048];
    while (!stop_ && next < delays_.size()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t got = recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
      // 28 bytes is a 20-byte minimum IP header plus the 8-byte ICMP header; anything shorter is
      // skipped.
      if (got < 28) continue;
      // The low nibble of byte 0 gives the IP header length in 32-bit words. For example, 0x45
      // gives 5 × 4 = 20 bytes.
      const size_t header = static_cast<size_t>(packet[0] & 0x0F) * 4;
      // Only type 8 takes a delay entry. Any other ICMP this socket receives is skipped without
      // using one, including replies seen on loopback.
      if (static_cast<size_t>(got) < header + 8 || packet[header] != 8) continue;  // echo requests only
      // The entry is used even when it is negative, so request n always pairs with entry n - 1.
      const int delay = delays_[next++];
      if (delay < 0) continue;
      // The fake clock moves before the reply is sent, so the ping measures this delay exactly as
      // the reply time.
      clock_->Advance(delay);
      unsigned char* reply = packet + header;
      const size_t n = static_cast<size_t>(got) - header;
      // The reply is built in place from the request: the type becomes 0 and the identifier,
      // sequence and data are kept, so the ping recognises it.
      reply[0] = 0;  // echo reply, same identifier, sequence and data
      reply[2] = reply[3] = 0;
      // The checksum is recomputed over the ICMP part alone, with its field zeroed first, so the
      // changed type still verifies.
      unsigned short sum = libsocket_checksum(reply, static_cast<int>(n));
      std::memcpy(reply + 2, &sum, 2);
      // Sent back to the request's source address.
      sendto(fd_, reply, n, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  platform::FakeClock* clock_;
  std::vector<int> delays_;
  int fd_ = -1;
  // Atomic because the destructor's thread writes it while Run's thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The average is the total of the reply times over the requests sent so far, so a request
// that went unanswered lowers it; shortest and longest are over the replies only, and a last
// request that times out leaves every figure as the reply before it set it.
TEST_F(LibSocketPing, TheAverageCountsEveryRequestSent) {
  CapturedLog log;
  std::string report = sockettest::InPrivateNetwork([] {
    std::string failures;
    if (!sockettest::WriteProcFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) {
      return std::string("skip: cannot silence the kernel's echo replies");
    }
    struct Case {
      // Worked example: {50, 10, -1} gives replies of 50 and 10 ms, shortest 10, longest 50, and
      // average 60 / 2 = 30. The third request times out and changes nothing.
      std::vector<int> delaysMs;  // per request; -1: unanswered
      int received, minMs, maxMs, avgMs;
    } const cases[] = {
        {{-1, 40, 20}, 2, 20, 40, 20},      // 60 ms over 3 requests
        {{90, -1, -1, 30}, 2, 30, 90, 30},  // 120 ms over 4
        {{50, 10, -1}, 2, 10, 50, 30},      // 60 ms over 2; the third changes nothing
    };
    for (const Case& c : cases) {
      const std::string name = "case with " + std::to_string(c.delaysMs.size()) + " requests, avg " +
                               std::to_string(c.avgMs) + ": ";
      platform::FakeClock clock;
      // Installed for each case before the responder starts, so every measured reply time equals
      // the delay the responder advanced.
      platform::SetClockForTesting(&clock);
      Stats s;
      int result = -2;
      {
        // The responder is scoped so its thread is joined and its socket closed before the clock
        // is removed and the results are checked.
        EchoResponder responder(&clock, c.delaysMs);
        if (!responder.ok()) {
          // The clock is removed before the early return as well, so a skip leaves no fake clock
          // installed.
          platform::SetClockForTesting(nullptr);
          return std::string("skip: no raw ICMP socket to answer with");
        }
        result = Ping("127.0.0.1", static_cast<int>(c.delaysMs.size()), 300, &s);
      }
      platform::SetClockForTesting(nullptr);
      // At least one request goes unanswered in each case, so the ping's result is 0, not 1.
      Check(failures, result == 0, name + "result " + std::to_string(result));
      Check(failures, s.sent == static_cast<int>(c.delaysMs.size()), name + "sent " + std::to_string(s.sent));
      Check(failures, s.received == c.received, name + "received " + std::to_string(s.received));
      Check(failures, s.minMs == c.minMs, name + "shortest " + std::to_string(s.minMs));
      Check(failures, s.maxMs == c.maxMs, name + "longest " + std::to_string(s.maxMs));
      Check(failures, s.avgMs == c.avgMs, name + "average " + std::to_string(s.avgMs));
    }
    return failures;
  });
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "") << log.Dump();
}

// A receive posted before anything arrived is pending; once the socket is readable, posting
// again completes it with the bytes and their source. One on a closed descriptor fails.
TEST_F(LibSocketPing, PostRecvfromCompletesAtOnceOrIsPending) {
  CapturedLog log;
  int receiver = socket(AF_INET, SOCK_DGRAM, 0);
  int sender = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(bind(sender, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length);
  sockaddr_in senderAddress{};
  length = sizeof senderAddress;
  getsockname(sender, reinterpret_cast<sockaddr*>(&senderAddress), &length);

  char buffer[64];
  char area[128];
  socklen_t areaLength = sizeof area;
  LibSocketOverlapped overlapped;
  // nReceived is preset to 99, so the check below shows that a pending post resets it to 0.
  overlapped.nReceived = 99;
  // Nothing has arrived yet, so the post returns 0 and marks the operation pending; a pending
  // receive is not an error.
  EXPECT_EQ(libsocket_post_recvfrom(receiver, buffer, sizeof buffer, reinterpret_cast<sockaddr*>(area),
                                    &areaLength, &overlapped),
            0);
  EXPECT_TRUE(overlapped.bPending);
  EXPECT_EQ(overlapped.nReceived, 0);

  ASSERT_EQ(sendto(sender, "echo", 4, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 4);
  pollfd p{receiver, POLLIN, 0};
  // Waits until the datagram has arrived, so the second post can complete at once.
  ASSERT_EQ(poll(&p, 1, 2000), 1) << "the datagram makes the socket readable, as the event would be set";
  areaLength = sizeof area;
  EXPECT_EQ(libsocket_post_recvfrom(receiver, buffer, sizeof buffer, reinterpret_cast<sockaddr*>(area),
                                    &areaLength, &overlapped),
            0);
  EXPECT_FALSE(overlapped.bPending);
  ASSERT_EQ(overlapped.nReceived, 4);
  EXPECT_EQ(std::string(buffer, 4), "echo");
  // The returned length shows the source was stored as an IPv4 address, whose port and address
  // match the sender.
  ASSERT_EQ(areaLength, sizeof(sockaddr_in));
  const auto* from = reinterpret_cast<const sockaddr_in*>(area);
  EXPECT_EQ(from->sin_port, senderAddress.sin_port);
  EXPECT_EQ(from->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  // A receive that completes at once writes no log line.
  EXPECT_TRUE(log.Lines().empty()) << log.Dump();

  close(sender);
  close(receiver);
  areaLength = sizeof area;
  // After close the descriptor is invalid. The post returns -1 and logs an ERROR line carrying
  // EBADF.
  EXPECT_EQ(libsocket_post_recvfrom(receiver, buffer, sizeof buffer, reinterpret_cast<sockaddr*>(area),
                                    &areaLength, &overlapped),
            -1);
  EXPECT_TRUE(log.Has("ERROR", "libsocket_post_recvfrom:: WSARecvFrom failed : error code = " +
                                   std::to_string(EBADF)))
      << log.Dump();
}

TEST_F(LibSocketPing, RefusesANegativeOrOversizedDataSize) {
  if (!RawAllowed() && !DatagramPingAllowed()) GTEST_SKIP() << "no ICMP socket for this process";
  // Both too small and too large sizes are refused before anything is sent, each with an ERROR
  // line naming the size and destination.
  for (int size : {-1, 70000}) {
    CapturedLog log;
    Stats s;
    EXPECT_EQ(Ping("127.0.0.1", 1, 100, &s, false, size), -1);
    EXPECT_EQ(s.sent, 0);
    EXPECT_TRUE(log.Has("ERROR", "libsocket_ping:: bad data size : " + std::to_string(size) +
                                     ", destination=127.0.0.1"))
        << log.Dump();
  }
}

TEST_F(LibSocketPing, LargestDataSizeStillTravels) {
  if (!RawAllowed() && !DatagramPingAllowed()) GTEST_SKIP() << "no ICMP socket for this process";
  Stats s;
  // 65507 data bytes are accepted and answered, so the limit lies between this size and the 70000
  // refused above.
  EXPECT_EQ(Ping("127.0.0.1", 1, 1500, &s, false, 65507), 1);
  EXPECT_EQ(s.received, 1);
}

TEST_F(LibSocketPing, SetTtlRefusesSocketsThatAreNotIp) {
  CapturedLog log;
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // An AF_UNIX socket has no TTL option, so set_ttl returns -1 and logs EAFNOSUPPORT.
  EXPECT_EQ(libsocket_set_ttl(fds[0], 64), -1);
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(log.Has("ERROR", "libsocket_set_ttl:: setsockopt failed : error code = " +
                                   std::to_string(EAFNOSUPPORT)))
      << log.Dump();
  int udp = socket(AF_INET6, SOCK_DGRAM, 0);
  // On an IPv6 socket, set_ttl returns 0 and sets IPV6_UNICAST_HOPS, so it chooses the option by
  // the socket's family.
  EXPECT_EQ(libsocket_set_ttl(udp, 9), 0);
  int hops = 0;
  socklen_t length = sizeof hops;
  getsockopt(udp, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, &length);
  EXPECT_EQ(hops, 9);
  close(udp);
}

TEST_F(LibSocketPing, PrintAddressGivesTheNumericHostCutToTheBuffer) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  char text[64];
  EXPECT_EQ(libsocket_print_address(reinterpret_cast<sockaddr*>(&address), sizeof address, text,
                                    sizeof text),
            0);
  EXPECT_STREQ(text, "::1");
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(0xC0A8000A);
  // A six-byte buffer holds five characters and the terminator. The text is cut to "192.1" and the
  // call still returns 0.
  char small[6];
  EXPECT_EQ(
      libsocket_print_address(reinterpret_cast<sockaddr*>(&v4), sizeof v4, small, sizeof small), 0);
  EXPECT_STREQ(small, "192.1");
  CapturedLog log;
  sockaddr bad{};
  bad.sa_family = 12345;
  // An unknown family makes getnameinfo fail. The call returns non-zero and writes exactly one
  // ERROR line, whose error code is not compared.
  EXPECT_NE(libsocket_print_address(&bad, sizeof bad, text, sizeof text), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(
      StartsWith(log.Lines()[0], CapturedLog::Expected("ERROR",
                                                       "libsocket_print_address:: getnameinfo "
                                                       "failed : error code = ")))
      << log.Dump();
}

}  // namespace
