// Client sockets by host and service or by address and port, and their bounded connect.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "libsocket.h"
#include "libsocket_internal.h"

namespace {

constexpr int kDefaultConnectTimeoutMs = 21000;
std::atomic<int> g_connectTimeoutMs{kDefaultConnectTimeoutMs};

int NewSocket(int family, int type) {
  return libsocket_internal::AvoidZero(socket(family, type | SOCK_CLOEXEC, 0));
}

// connect() that gives up after the connect time-out instead of the kernel's two minutes of
// SYN retries. The socket is blocking again afterwards, as the transfers expect. 0 or -1
// (errno set).
int ConnectBounded(int sock, const sockaddr* address, socklen_t length) {
  int flags = fcntl(sock, F_GETFL);
  if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
  int rc = connect(sock, address, length);
  if (rc != 0 && errno == EINPROGRESS) {
    const std::int64_t deadline = libsocket_internal::MonotonicMs() + g_connectTimeoutMs.load();
    for (;;) {
      std::int64_t now = libsocket_internal::MonotonicMs();
      int wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
      pollfd p{sock, POLLOUT, 0};
      int ready = poll(&p, 1, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return -1;
      if (ready == 0) {
        if (libsocket_internal::MonotonicMs() < deadline) continue;
        errno = ETIMEDOUT;
        return -1;
      }
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return -1;
      if (error != 0) {
        errno = error;
        return -1;
      }
      rc = 0;
      break;
    }
  }
  int saved = errno;
  if (fcntl(sock, F_SETFL, flags) < 0 && rc == 0) return -1;
  errno = saved;
  return rc;
}

// The RPC library writes each message whole and then waits for the peer, so Nagle's
// algorithm would only hold a message back behind the peer's delayed ACK (40 ms and more on
// loopback) without saving a packet. A caller that writes in small pieces sends more packets,
// nothing else. A failure leaves the socket usable, just slower.
void SendWithoutDelay(int sock) {
  int on = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

namespace libsocket_internal {

int AvoidZero(int fd) {
  if (fd != 0) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
  close(fd);
  return moved;
}

}  // namespace libsocket_internal

void libsocket_set_connect_timeout(int nMilliseconds) {
  g_connectTimeoutMs = nMilliseconds > 0 ? nMilliseconds : kDefaultConnectTimeoutMs;
}

int libsocket_get_connect_timeout() { return g_connectTimeoutMs.load(); }

int libsocket_closesocket(int sock) {
  if (sock < 0) return -1;
  return close(sock) == 0 ? 1 : -1;
}

int libsocket_clientsocket(const char* lpHost, const char* lpService, const char* lpProtocol) {
  if (lpProtocol != nullptr && (strcmp(lpProtocol, "UDP") == 0 || strcmp(lpProtocol, "udp") == 0)) {
    return NewSocket(AF_INET, SOCK_DGRAM);
  }
  int sock = NewSocket(AF_INET, SOCK_STREAM);
  if (sock < 0) return -1;
  sockaddr_in address;
  if (libsocket_getsockaddr_in(&address, lpHost, lpService, lpProtocol) != 0) {
    close(sock);
    libsocket_log(libsocket_flags(LOG_ERROR),
                  "libsocket_clientsocket: libsocket_getsockaddr_in() failed, hostname=%s, "
                  "service=%s, protocol=%s",
                  lpHost ? lpHost : "(null)", lpService ? lpService : "(null)",
                  lpProtocol ? lpProtocol : "(null)");
    return -1;
  }
  if (ConnectBounded(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(sock);
    libsocket_log(libsocket_flags(LOG_INFO),
                  "connect to server failed, hostname=%s, service=%s, protocol=%s",
                  lpHost ? lpHost : "(null)", lpService ? lpService : "(null)",
                  lpProtocol ? lpProtocol : "(null)");
    return -1;
  }
  SendWithoutDelay(sock);
  return sock;
}

int libsocket_clientsocket(const char* lpAddress, int nPort, int nMode) {
  if (nMode == SOCKET_MODE_UDP) return NewSocket(AF_INET, SOCK_DGRAM);

  // A dotted IPv4 address as the classic parser reads it (255.255.255.255 is no address), or a
  // numeric IPv6 address; never a name.
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;
  in_addr_t v4 = lpAddress != nullptr ? inet_addr(lpAddress) : INADDR_NONE;
  if (v4 != INADDR_NONE) {
    auto* sin = reinterpret_cast<sockaddr_in*>(&storage);
    sin->sin_family = AF_INET;
    sin->sin_addr.s_addr = v4;
    sin->sin_port = htons(static_cast<uint16_t>(nPort));
    length = sizeof *sin;
  } else if (lpAddress != nullptr && strchr(lpAddress, ':') != nullptr) {
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, lpAddress, &sin6->sin6_addr) == 1) {
      sin6->sin6_family = AF_INET6;
      sin6->sin6_port = htons(static_cast<uint16_t>(nPort));
      length = sizeof *sin6;
      family = AF_INET6;
    }
  }

  int sock = NewSocket(family, SOCK_STREAM);
  if (sock < 0) return -1;
  if (length == 0 || nPort < 0 || nPort > 65535) {
    close(sock);
    libsocket_log(libsocket_flags(LOG_ERROR),
                  "libsocket_clientsocket: ip address analysis fail, ip=%s, port=%d protocol=tcp",
                  lpAddress ? lpAddress : "(null)", nPort);
    return -1;
  }
  if (ConnectBounded(sock, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    close(sock);
    libsocket_log(libsocket_flags(LOG_INFO),
                  "connect to server failed, ip=%s, port=%d protocol=tcp", lpAddress, nPort);
    return -1;
  }
  SendWithoutDelay(sock);
  return sock;
}

int libsocket_clientsocket(const char* lpAddress, int nPort) {
  return libsocket_clientsocket(lpAddress, nPort, SOCKET_MODE_TCP);
}
