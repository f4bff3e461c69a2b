// The reachability ping: ICMP echo requests to one destination, each waiting for its own reply.
//
// A raw ICMP socket needs CAP_NET_RAW; without it the kernel's ICMP datagram socket serves
// when the process's group is inside net.ipv4.ping_group_range (that socket puts its own
// identifier into the request and hands over only replies to it, without IP header). The
// family of the first destination resolved is kept for the process and asked for in every
// later resolution: a process pings one kind of network, and a host name that has addresses
// of both families keeps being reached over the same one.
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "clock.h"
#include "libsocket.h"
#include "libsocket_internal.h"

namespace {

constexpr const char* kFn = "libsocket_ping";
constexpr int kReceiveBuffer = 65535;
constexpr int kAddressArea = 128;
constexpr int kMaxDataSize = 65507;  // the most an IPv4 datagram can carry after 8 ICMP bytes

std::atomic<int> g_denied{0};
// The kept address family, unspecified until a destination has been resolved. The ICMP
// protocol number follows from it.
std::atomic<int> g_family{AF_UNSPEC};

struct AddrInfoDeleter {
  void operator()(addrinfo* list) const {
    if (list != nullptr) freeaddrinfo(list);
  }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

struct Stats {
  int* sent;
  int* received;
  int* minMs;
  int* maxMs;
  int* avgMs;
  int* lastTtl;
};

void Set(int* out, int value) {
  if (out != nullptr) *out = value;
}

// A raw socket when allowed, else the datagram kind. Sets *datagram; -1 with *rawError and
// *datagramError when neither can be had.
int OpenIcmpSocket(int family, int protocol, bool* datagram, int* rawError, int* datagramError) {
  const int denied = g_denied.load();
  int fd = -1;
  *rawError = *datagramError = 0;
  if (denied & libsocket_internal::kDenyRaw) {
    *rawError = EPERM;
  } else {
    fd = socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    if (fd < 0) *rawError = errno;
  }
  *datagram = false;
  if (fd >= 0) return libsocket_internal::AvoidZero(fd);
  if (denied & libsocket_internal::kDenyDatagram) {
    *datagramError = EACCES;
    return -1;
  }
  fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    *datagramError = errno;
    return -1;
  }
  *datagram = true;
  return libsocket_internal::AvoidZero(fd);
}

bool SameHost(const sockaddr_storage& from, const sockaddr* dest) {
  if (from.ss_family != dest->sa_family) return false;
  if (dest->sa_family == AF_INET) {
    return memcmp(&reinterpret_cast<const sockaddr_in&>(from).sin_addr,
                  &reinterpret_cast<const sockaddr_in*>(dest)->sin_addr, sizeof(in_addr)) == 0;
  }
  return memcmp(&reinterpret_cast<const sockaddr_in6&>(from).sin6_addr,
                &reinterpret_cast<const sockaddr_in6*>(dest)->sin6_addr, sizeof(in6_addr)) == 0;
}

// The TTL or hop limit the kernel reports beside a datagram, or -1.
int TtlFromControl(msghdr* message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(message); c != nullptr; c = CMSG_NXTHDR(message, c)) {
    const bool v4 = c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL;
    const bool v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT;
    if ((v4 || v6) && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
      int value;
      memcpy(&value, CMSG_DATA(c), sizeof value);
      return value;
    }
  }
  return -1;
}

enum class Wait { kReply, kTimeout, kFailed };

// Waits until `deadline` for the echo reply that carries `idSeq`; other ICMP traffic (our own
// request seen on loopback, replies to other programs or to earlier requests) is read and
// passed over.
Wait AwaitReply(int sock, int family, bool datagram, const unsigned char* idSeq,
                const sockaddr* dest, std::int64_t deadline, unsigned char* buffer, int* ttl,
                sockaddr_storage* from, const char* destination) {
  for (;;) {
    std::int64_t left = deadline - libsocket_internal::MonotonicMs();
    if (left < 0) left = 0;
    pollfd p{sock, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      libsocket_log(libsocket_flags(LOG_ERROR),
                    "%s:: WaitForSingleObject failed : error code = %d, destination=%s", kFn, errno,
                    destination);
      return Wait::kFailed;
    }
    if (ready == 0) {
      if (left > 0 && libsocket_internal::MonotonicMs() < deadline) continue;
      return Wait::kTimeout;
    }

    iovec io{buffer, kReceiveBuffer};
    alignas(cmsghdr) unsigned char control[256];
    msghdr message{};
    message.msg_name = from;
    message.msg_namelen = kAddressArea;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = recvmsg(sock, &message, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      // Not an answer: say so and keep waiting for one until the time-out.
      libsocket_log(libsocket_flags(LOG_ERROR),
                    "%s:: WSAGetOverlappedResult failed : error code = %d, destination=%s", kFn,
                    errno, destination);
      continue;
    }
    const bool withIpHeader = family == AF_INET && !datagram;
    int replyTtl = TtlFromControl(&message);
    if (libsocket_parse_icmp_reply(buffer, static_cast<int>(got), family, withIpHeader, idSeq,
                                   !datagram, &replyTtl) == 1 &&
        SameHost(*from, dest)) {
      *ttl = replyTtl < 0 ? 0 : replyTtl;
      return Wait::kReply;
    }
  }
}

}  // namespace

namespace libsocket_internal {
void SetPingSocketDenialForTesting(int nMask) { g_denied = nMask; }
int PingFamily() { return g_family.load(); }
void ForgetPingFamilyForTesting() { g_family = AF_UNSPEC; }
}  // namespace libsocket_internal

int libsocket_ping(const char* dest, int dataSize, int count, int timeoutMs, int ttl, int* sent,
                   int* received, int* minMs, int* maxMs, int* avgMs, int* lastTtl, bool progress) {
  const Stats out{sent, received, minMs, maxMs, avgMs, lastTtl};
  Set(out.sent, 0);
  Set(out.received, 0);
  Set(out.minMs, 268435455);
  Set(out.maxMs, 0);
  Set(out.avgMs, 0);
  Set(out.lastTtl, 0);
  const char* destination = dest != nullptr ? dest : "(null)";

  AddrList target(dest != nullptr ? libsocket_resolve_address(dest, "0", g_family.load(), 0, 0)
                                  : nullptr);
  if (!target) {
    libsocket_log(libsocket_flags(LOG_INFO), "%s:: bad destination name : %s", kFn, destination);
    return -1;
  }
  const int family = target->ai_family;
  g_family = family;
  const int protocol =
      family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
  const sockaddr* destAddress = target->ai_addr;
  const socklen_t destLength = target->ai_addrlen;

  AddrList local(libsocket_resolve_address(nullptr, "0", family, 0, 0));
  if (!local) {
    libsocket_log(libsocket_flags(LOG_INFO),
                  "%s:: Unable to obtain the bind address ! : destination=%s", kFn, destination);
    return -1;
  }

  bool datagram = false;
  int rawError = 0, datagramError = 0;
  FdCloser sock{OpenIcmpSocket(family, protocol, &datagram, &rawError, &datagramError)};
  if (sock.fd < 0) {
    libsocket_log(libsocket_flags(LOG_ERROR),
                  "%s:: socket failed : error code = %d, destination=%s", kFn,
                  datagramError != 0 ? datagramError : rawError, destination);
    libsocket_log(libsocket_flags(LOG_ERROR),
                  "%s:: no ICMP socket : a raw socket needs CAP_NET_RAW (error code = %d) and the "
                  "ICMP datagram socket was refused (error code = %d; it is allowed only to the "
                  "groups in net.ipv4.ping_group_range), destination=%s",
                  kFn, rawError, datagramError, destination);
    return -1;
  }
  libsocket_set_ttl(sock.fd, ttl);  // logged on failure; the ping goes on with the default

  if (dataSize < 0 || dataSize > kMaxDataSize) {
    libsocket_log(libsocket_flags(LOG_ERROR), "%s:: bad data size : %d, destination=%s", kFn,
                  dataSize, destination);
    return -1;
  }
  const int messageLength = dataSize + LIBSOCKET_ICMP_HEADER_SIZE;
  std::unique_ptr<unsigned char, decltype(&free)> message(
      static_cast<unsigned char*>(calloc(static_cast<size_t>(messageLength), 1)), &free);
  std::unique_ptr<unsigned char, decltype(&free)> buffer(
      static_cast<unsigned char*>(malloc(kReceiveBuffer)), &free);
  if (!message || !buffer) {
    libsocket_log(libsocket_flags(LOG_ERROR),
                  "%s:: HeapAlloc failed : error code = %d, destination=%s", kFn, ENOMEM,
                  destination);
    return -1;
  }
  if (family == AF_INET) {
    libsocket_init_icmp_header(message.get(), dataSize);
  } else {
    libsocket_init_icmp6_header(message.get(), dataSize);
  }

  if (bind(sock.fd, local->ai_addr, local->ai_addrlen) != 0) {
    libsocket_log(libsocket_flags(LOG_ERROR), "%s:: bind failed : error code = %d, destination=%s",
                  kFn, errno, destination);
    return -1;
  }
  // Ask for the TTL / hop limit beside every datagram; a raw IPv4 reply carries it in its
  // header instead. On a raw IPv6 socket let only echo replies through.
  const int on = 1;
  if (family == AF_INET && datagram) setsockopt(sock.fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
  if (family == AF_INET6) {
    setsockopt(sock.fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
    if (!datagram) {
      icmp6_filter filter;
      ICMP6_FILTER_SETBLOCKALL(&filter);
      ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
      setsockopt(sock.fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    }
  }

  char printed[1025] = "";
  if (progress) {
    libsocket_print_address(destAddress, destLength, printed, sizeof printed);
    libsocket_log(libsocket_flags(LOG_TRACE), "Pinging %s with %d bytes of data", printed,
                  dataSize);
  }

  const int wait = timeoutMs > 0 ? timeoutMs : 0;
  int result = 1;
  int nSent = 0, nReceived = 0, shortest = 268435455, longest = 0;
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    libsocket_set_icmp_sequence(message.get());
    libsocket_compute_icmp_checksum(sock.fd, message.get(), messageLength, destAddress);
    unsigned char idSeq[4];
    memcpy(idSeq, message.get() + 4, 4);

    const std::uint64_t sentAt = platform::TickMs();
    const std::int64_t deadline = libsocket_internal::MonotonicMs() + wait;
    if (sendto(sock.fd, message.get(), static_cast<size_t>(messageLength), MSG_NOSIGNAL,
               destAddress, destLength) < 0) {
      libsocket_log(libsocket_flags(LOG_ERROR),
                    "%s:: sendto failed : error code = %d, destination=%s", kFn, errno,
                    destination);
      return -1;
    }
    Set(out.sent, ++nSent);

    int replyTtl = 0;
    sockaddr_storage from{};
    Wait outcome = AwaitReply(sock.fd, family, datagram, idSeq, destAddress, deadline, buffer.get(),
                              &replyTtl, &from, destination);
    if (outcome == Wait::kFailed) return -1;
    if (outcome == Wait::kTimeout) {
      if (progress) libsocket_log(libsocket_flags(LOG_TRACE), "Request timed out.");
      result = 0;
      continue;
    }

    const std::uint64_t elapsed = platform::TickMs() - sentAt;
    const int time = elapsed > 0x7FFFFFF ? 0x7FFFFFF : static_cast<int>(elapsed);
    total += time;
    ++nReceived;
    if (time < shortest) shortest = time;
    if (time > longest) longest = time;
    Set(out.received, nReceived);
    Set(out.minMs, shortest);
    Set(out.maxMs, longest);
    // Over every request sent so far, a timed-out one included: requests that go unanswered
    // pull the figure down, as the callers of this figure have always read it.
    Set(out.avgMs, total > 0 ? static_cast<int>(total / (i + 1)) : 0);
    Set(out.lastTtl, replyTtl);

    if (progress) {
      char source[1025] = "";
      libsocket_print_address(
          reinterpret_cast<const sockaddr*>(&from),
          from.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in), source,
          sizeof source);
      if (time == 0) {
        libsocket_log(libsocket_flags(LOG_TRACE),
                      "Reply from %s: bytes=%d time<1ms sTTL=%d, gTTL=%d", source, dataSize, ttl,
                      replyTtl);
      } else {
        libsocket_log(libsocket_flags(LOG_TRACE),
                      "Reply from %s: bytes=%d time=%dms sTTL=%d, gTTL=%d", source, dataSize, time,
                      ttl, replyTtl);
      }
    }
  }
  return result;
}
