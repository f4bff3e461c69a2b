// What the socket library's files share: the flag words of its lines, and the test seam of the
// ping's socket choice.
#pragma once

#include <time.h>

#include <cstdint>

#include "liblog.h"

// The global flags at the moment of the call, the outputs every line of this library goes to,
// and one level.
inline unsigned int libsocket_flags(unsigned int uLevel) {
  return liblog::GetLogFlags() | LOG_FILE | LOG_CONSOLE | LOG_NO_CLEANUP | uLevel;
}

namespace libsocket_internal {

// Socket kinds the ping may not use, as if the system had refused them (EPERM for raw,
// EACCES for datagram). For tests of the refusal path on a machine where both work.
inline constexpr int kDenyRaw = 1;
inline constexpr int kDenyDatagram = 2;
void SetPingSocketDenialForTesting(int nMask);

// The address family the ping keeps for the process (AF_UNSPEC until its first resolution),
// and a way back to "none kept" so that tests of either family can run in one process.
int PingFamily();
void ForgetPingFamilyForTesting();

// Makes sure a descriptor is never 0, which the callers read as "no socket": a socket that
// landed on 0 (standard input closed) is moved up. Returns the usable descriptor or -1.
int AvoidZero(int fd);

// Real monotonic milliseconds for the deadlines of waits in poll(): those wait in real time,
// so they must not follow a test's fake clock (which would never reach the deadline).
inline std::int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The time-out a transfer really sets: a negative one would be refused by the kernel, so it
// means "the default" like 0 does.
inline int EffectiveTimeoutSec(int timeoutSec) { return timeoutSec > 0 ? timeoutSec : 60; }

// libsocket_nvread / libsocket_nvwrite, leaving the socket's time-out option alone when the
// caller knows it already holds this value (a connection object remembers what it set).
int TransferWithTimeoutSet(bool reading, int sock, char* buf, const char* data, int len,
                           int timeoutSec, bool setTimeout);

// The result of a transfer that failed with `error` (errno, never EINTR), with its line where
// the table of libsocket_nvread / libsocket_nvwrite has one: -2 time-out, 0 gone, -1 other.
int FailedTransfer(bool reading, int error);

// One recv() of at most `len` bytes: what has arrived, waiting for the first byte only when
// `wait` is set (as long as the socket's receive time-out). The count (> 0), or as a failed
// libsocket_nvread: 0 the peer closed or the connection is gone, -2 nothing in time, -1 other.
int ReceiveSome(int sock, char* buf, int len, bool wait);

}  // namespace libsocket_internal
