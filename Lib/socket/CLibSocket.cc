/*
 * Keeps one client socket descriptor together with the host, port or service and protocol it was
 * opened for, and waits on, reads from and writes to it with timeouts. CreateClientSocket records
 * the target and opens it through libsocket_clientsocket, Reconnect reopens the same target, and
 * Close drops it. Each place that may change the descriptor bumps m_nSocketGeneration, and
 * ForgetTimeoutsOfOtherSockets compares that with m_nTimeoutGeneration so that cached receive and
 * send timeouts are set afresh on a new descriptor. m_bClient gates Select, Read, ReadSome, Write
 * and LogStatus.
 */
#include "CLibSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libsocket_internal.h"

namespace {

// Copies at most N - 1 characters and always terminates; null or empty text leaves an empty field.
// With N = 4, "hello" becomes "hel".
template <size_t N>
void SetField(char (&field)[N], const char* text) {
  size_t n = text != nullptr ? strnlen(text, N - 1) : 0;
  if (n > 0) memcpy(field, text, n);
  field[n] = '\0';
}

}  // namespace

// Sockets need no start-up on this platform, so construction only clears the fields.
CLibSocket::CLibSocket()
    : m_bClient(0),
      m_szHost{},
      m_szService{},
      m_szProtocol{},
      m_usPort(0),
      m_bDatagram(0),
      m_bAddress(0),
      m_nClientSocket(0) {}

CLibSocket::~CLibSocket() { Close(); }

int CLibSocket::CreateClientSocket(const char* lpHost, unsigned short usPort, int nMode,
                                   bool bPingTest, int nEchoCount, int nEchoTimeoutMs) {
  // A socket left from an earlier create is ours to close, whatever the flags say.
  if (m_nClientSocket > 0) close(m_nClientSocket);
  // Bumped before the descriptor is cleared so that timeouts cached for the old descriptor are not
  // trusted for the next one.
  ++m_nSocketGeneration;
  m_nClientSocket = 0;

  // A host of exactly sizeof m_szHost - 1 characters still fits with its terminator; anything
  // longer is refused here.
  if (lpHost == nullptr || strlen(lpHost) >= sizeof m_szHost) {
    // Cutting the host would connect somewhere else; refuse it instead.
    libsocket_log(libsocket_flags(LOG_ERROR),
                  "CLibSocket::CreateClientSocket() : host name too long or missing, host=%.64s",
                  lpHost != nullptr ? lpHost : "(null)");
    m_bClient = 0;
    m_bAddress = 0;
    return -1;
  }

  SetField(m_szHost, lpHost);
  m_szService[0] = '\0';
  m_bDatagram = nMode == SOCKET_MODE_UDP ? 1 : 0;
  SetField(m_szProtocol, m_bDatagram ? "udp" : "tcp");
  m_usPort = usPort;
  // Set before the ping and open because LogStatus stays silent while m_bClient is 0; the failure
  // paths below clear it only after logging.
  m_bClient = 1;
  m_bAddress = 1;

  // A ping result of zero or less means no socket is opened at all, and m_nClientSocket stays 0.
  if (bPingTest && libsocket_ping(m_szHost, 32, nEchoCount, nEchoTimeoutMs, 128, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, false) <= 0) {
    LogStatus("CLibSocket::CreateClientSocket() : ping test failed", 0, libsocket_flags(LOG_INFO));
  } else {
    ++m_nSocketGeneration;
    m_nClientSocket =
        libsocket_clientsocket(m_szHost, m_usPort, m_bDatagram ? SOCKET_MODE_UDP : SOCKET_MODE_TCP);
    if (m_nClientSocket > 0) {
      LogStatus("client started", 0, libsocket_flags(LOG_TRACE));
      return 1;
    }
    LogStatus("CLibSocket::CreateClientSocket() : client starting failed", 0,
              libsocket_flags(LOG_INFO));
  }
  // Reached after a failed ping or a failed open, both already logged while m_bClient was still 1.
  m_bClient = 0;
  m_bAddress = 0;
  return -1;
}

int CLibSocket::CreateTcpClientSocket(const char* lpHost, unsigned short usPort, bool bPingTest,
                                      int nEchoCount, int nEchoTimeoutMs) {
  return CreateClientSocket(lpHost, usPort, SOCKET_MODE_TCP, bPingTest, nEchoCount, nEchoTimeoutMs);
}

void CLibSocket::Close() {
  // A negative descriptor from a failed open is not passed to close() but is still logged as
  // closed.
  if (m_bClient && m_nClientSocket != 0) {
    if (m_nClientSocket > 0) close(m_nClientSocket);
    LogStatus("client closed", 0, libsocket_flags(LOG_TRACE));
  }
  ++m_nSocketGeneration;
  m_nClientSocket = 0;
  m_bClient = 0;
}

int CLibSocket::Reconnect() {
  if (m_nClientSocket > 0) close(m_nClientSocket);
  // A port of 0 selects the service and protocol form; CreateClientSocket leaves m_szService
  // empty, so that form uses an empty service.
  if (m_usPort != 0) {
    // A datagram client stays a datagram client.
    ++m_nSocketGeneration;
    m_nClientSocket =
        libsocket_clientsocket(m_szHost, m_usPort, m_bDatagram ? SOCKET_MODE_UDP : SOCKET_MODE_TCP);
  } else {
    ++m_nSocketGeneration;
    m_nClientSocket = libsocket_clientsocket(m_szHost, m_szService, m_szProtocol);
  }
  if (m_nClientSocket > 0) {
    m_bClient = 1;
    LogStatus("client reconnected", 0, libsocket_flags(LOG_TRACE));
    return m_nClientSocket;
  }
  // The return value is the descriptor, or whatever non-positive value the open gave.
  m_bClient = 0;
  return m_nClientSocket;
}

int CLibSocket::Select(int nSeconds, int nMicroseconds) {
  if (!m_bClient) return -1;
  // poll() rather than select(): a descriptor above FD_SETSIZE must not overrun an fd_set.
  long long total = static_cast<long long>(nSeconds) * 1000000 + nMicroseconds;
  // The product is computed in long long, so 2147483647 seconds does not overflow; a negative part
  // is rejected as EINVAL.
  if (nSeconds < 0 || nMicroseconds < 0 || total < 0) {
    LogStatus("CLibSocket::Select() : select() failed", EINVAL, libsocket_flags(LOG_ERROR));
    return -1;
  }
  // Round up, so a wait of a few microseconds still waits rather than polls.
  const long long waitMs = (total + 999) / 1000;
  const std::int64_t deadline = libsocket_internal::MonotonicMs() + waitMs;
  for (;;) {
    std::int64_t left = deadline - libsocket_internal::MonotonicMs();
    if (left < 0) left = 0;
    pollfd p{m_nClientSocket, POLLIN | POLLPRI, 0};
    // Capped at 0x7FFFFFFF ms because poll() takes an int timeout.
    int ready = poll(&p, 1, static_cast<int>(left > 0x7FFFFFFF ? 0x7FFFFFFF : left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (ready > 0 && (p.revents & POLLNVAL))) {
      LogStatus("CLibSocket::Select() : select() failed", ready < 0 ? errno : EBADF,
                libsocket_flags(LOG_ERROR));
      return -1;
    }
    if (ready == 0) {
      // poll() may return before the deadline, so it polls again while time remains; -2 means the
      // wait ran out.
      if (left > 0 && libsocket_internal::MonotonicMs() < deadline) continue;
      return -2;
    }
    // A closed or failed connection is readable: the read that follows reports it.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) return 1;
    if (p.revents & POLLPRI) return 3;
    // Any other event without POLLIN, POLLPRI, POLLHUP or POLLERR is treated like a timeout.
    return -2;
  }
}

// The option stays on the socket after a transfer, so setting the same value again is a
// system call that changes nothing; the remembered values belong to this descriptor only.
int CLibSocket::Read(char* lpBuffer, int nLength, int nTimeoutSec) {
  if (!m_bClient) return -1;
  ForgetTimeoutsOfOtherSockets();
  // The read cache holds milliseconds and the write cache seconds; a 5 s timeout stores 5000, and
  // a later Read with the same timeout passes bSet false.
  int nEffectiveMs = libsocket_internal::EffectiveTimeoutSec(nTimeoutSec) * 1000;
  bool bSet = nEffectiveMs != m_nReadTimeoutMs;
  m_nReadTimeoutMs = nEffectiveMs;
  return libsocket_internal::TransferWithTimeoutSet(true, m_nClientSocket, lpBuffer, nullptr, nLength,
                                                    nTimeoutSec, bSet);
}

int CLibSocket::ReadSome(char* lpBuffer, int nLength, int nWaitMs) {
  if (!m_bClient) return -1;
  if (nWaitMs > 0) {
    ForgetTimeoutsOfOtherSockets();
    if (nWaitMs != m_nReadTimeoutMs) {
      // For example, 1500 ms becomes {1, 500000}.
      timeval limit{nWaitMs / 1000, (nWaitMs % 1000) * 1000};
      setsockopt(m_nClientSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      m_nReadTimeoutMs = nWaitMs;
    }
  }
  // A wait of zero or less leaves the socket option and cache untouched.
  return libsocket_internal::ReceiveSome(m_nClientSocket, lpBuffer, nLength, nWaitMs > 0);
}

int CLibSocket::Write(const char* lpData, int nLength, int nTimeoutSec) {
  if (!m_bClient) return -1;
  ForgetTimeoutsOfOtherSockets();
  int nEffective = libsocket_internal::EffectiveTimeoutSec(nTimeoutSec);
  bool bSet = nEffective != m_nWriteTimeoutSet;
  m_nWriteTimeoutSet = nEffective;
  return libsocket_internal::TransferWithTimeoutSet(false, m_nClientSocket, nullptr, lpData, nLength,
                                                    nTimeoutSec, bSet);
}

void CLibSocket::ForgetTimeoutsOfOtherSockets() {
  // Equal generations mean the cached values describe the current descriptor.
  if (m_nTimeoutGeneration == m_nSocketGeneration) return;
  m_nTimeoutGeneration = m_nSocketGeneration;
  m_nReadTimeoutMs = m_nWriteTimeoutSet = 0;
}

void CLibSocket::LogStatus(const char* lpMessage, int nErrorCode, unsigned int uFlags) {
  if (!m_bClient) return;
  char suffix[40] = "";
  // Only positive error codes are appended, so 0 adds nothing.
  if (nErrorCode > 0) snprintf(suffix, sizeof suffix, ", error code=%d", nErrorCode);
  const char* label = m_bAddress ? "host-ip" : "hostname";
  if (m_usPort != 0) {
    libsocket_log(uFlags, "%s : %s=%s, port=%d, protocol=%s%s", lpMessage, label, m_szHost,
                  m_usPort, m_szProtocol, suffix);
  } else {
    libsocket_log(uFlags, "%s : %s=%s, service=%s, protocol=%s%s", lpMessage, label, m_szHost,
                  m_szService, m_szProtocol, suffix);
  }
}
