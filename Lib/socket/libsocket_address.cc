// Address resolution and printing for the ping, the TTL of its socket and its receive.
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "libsocket.h"
#include "libsocket_internal.h"

// When getaddrinfo reports success but hands back an empty list, that also counts as a failure.
// Any list it did return is freed here, so a nullptr result never leaves the caller with anything
// to release.
addrinfo* libsocket_resolve_address(const char* lpHost, const char* lpPort, int nFamily,
                                    int nSocketType, int nProtocol) {
  addrinfo hints{};
  hints.ai_family = nFamily;
  hints.ai_socktype = nSocketType;
  hints.ai_protocol = nProtocol;
  // With no host, AI_PASSIVE makes the resolver return the wildcard address of the family, the
  // form a socket binds with, rather than the loopback address.
  if (lpHost == nullptr) hints.ai_flags = AI_PASSIVE;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(lpHost, lpPort, &hints, &list);
  if (rc != 0 || list == nullptr) {
    libsocket_log(libsocket_flags(LOG_INFO),
                  "%s:: Invalid address %s, getaddrinfo failed : error code = %d",
                  "libsocket_resolve_address", lpHost != nullptr ? lpHost : "(null)", rc);
    if (list != nullptr) freeaddrinfo(list);
    return nullptr;
  }
  return list;
}

int libsocket_print_address(const sockaddr* psAddr, socklen_t nAddrLength, char* lpBuffer,
                            int nBufferSize) {
  // Both flags keep getnameinfo numeric, so no DNS query is made; the service text is produced but
  // thrown away.
  char host[1025];
  char service[32];
  int rc = getnameinfo(psAddr, nAddrLength, host, sizeof host, service, sizeof service,
                       NI_NUMERICHOST | NI_NUMERICSERV);
  if (rc != 0) {
    libsocket_log(libsocket_flags(LOG_ERROR), "%s:: getnameinfo failed : error code = %d",
                  "libsocket_print_address", rc);
    return rc;
  }
  if (lpBuffer != nullptr && nBufferSize > 0) {
    size_t n = strnlen(host, static_cast<size_t>(nBufferSize) - 1);
    memcpy(lpBuffer, host, n);
    lpBuffer[n] = '\0';
  }
  return 0;
}

int libsocket_set_ttl(int sock, int nTtl) {
  int family = AF_UNSPEC;
  socklen_t length = sizeof family;
  int rc = -1;
  // The option type follows the socket's family. When getsockopt fails, rc stays -1 and its errno
  // is what the log line shows.
  if (getsockopt(sock, SOL_SOCKET, SO_DOMAIN, &family, &length) == 0) {
    if (family == AF_INET) {
      rc = setsockopt(sock, IPPROTO_IP, IP_TTL, &nTtl, sizeof nTtl);
    } else if (family == AF_INET6) {
      rc = setsockopt(sock, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &nTtl, sizeof nTtl);
    } else {
      // A family other than IPv4 or IPv6 sets no option but is given an errno, so its log line
      // carries a meaningful code.
      errno = EAFNOSUPPORT;
    }
  }
  if (rc != 0) {
    libsocket_log(libsocket_flags(LOG_ERROR), "%s:: setsockopt failed : error code = %d",
                  "libsocket_set_ttl", errno);
    return -1;
  }
  return 0;
}

int libsocket_post_recvfrom(int sock, char* lpBuffer, int nLength, sockaddr* psFrom,
                            socklen_t* pnFromLength, LibSocketOverlapped* psOverlapped) {
  int error = 0;
  // Bad arguments go straight to the failure line with EINVAL and leave psOverlapped untouched.
  if (lpBuffer == nullptr || nLength < 0 || psOverlapped == nullptr) {
    error = EINVAL;
  } else {
    // Both fields are reset before the receive, so no result from an earlier post can be mistaken
    // for this one.
    psOverlapped->bPending = false;
    psOverlapped->nReceived = 0;
    ssize_t got = recvfrom(sock, lpBuffer, static_cast<size_t>(nLength), MSG_DONTWAIT, psFrom,
                           pnFromLength);
    // A zero-length datagram completes the receive with nReceived 0.
    if (got >= 0) {
      psOverlapped->nReceived = static_cast<int>(got);
      return 0;
    }
    // An interrupted call counts as pending, just like an empty socket: the caller polls for
    // readability and posts again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      psOverlapped->bPending = true;
      return 0;
    }
    error = errno;
  }
  libsocket_log(libsocket_flags(LOG_ERROR), "%s:: WSARecvFrom failed : error code = %d",
                "libsocket_post_recvfrom", error);
  return -1;
}
