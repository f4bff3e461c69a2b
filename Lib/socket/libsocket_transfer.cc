// Whole-buffer reads and writes with a time-out held by the socket itself.
//
// The time-out is set as SO_RCVTIMEO / SO_SNDTIMEO at every call and stays on the socket, so
// each piece of at most 4096 bytes may wait that long. errno after a failed piece decides the
// result: a passed time-out is -2, a connection that has gone is 0, the rest is -1.
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "libsocket.h"
#include "libsocket_internal.h"

namespace {

constexpr int kPiece = 4096;

enum class Direction { kRead, kWrite };

int Transfer(Direction direction, int sock, char* readBuffer, const char* writeData, int len,
             int timeoutSec, bool setTimeout = true) {
  const bool reading = direction == Direction::kRead;
  if (setTimeout) {
    timeval limit{libsocket_internal::EffectiveTimeoutSec(timeoutSec), 0};
    setsockopt(sock, SOL_SOCKET, reading ? SO_RCVTIMEO : SO_SNDTIMEO, &limit, sizeof limit);
  }
  if (len == 0) return 0;
  // A negative length or a missing buffer would reach the kernel as a huge size.
  if (len < 0 || (reading ? readBuffer == nullptr : writeData == nullptr)) return -1;

  int done = 0;
  while (done < len) {
    size_t piece = static_cast<size_t>(len - done < kPiece ? len - done : kPiece);
    ssize_t moved = reading ? recv(sock, readBuffer + done, piece, 0)
                            : send(sock, writeData + done, piece, MSG_NOSIGNAL);
    if (moved > 0) {
      done += static_cast<int>(moved);
      continue;
    }
    if (moved == 0) return 0;  // the peer closed (what was moved so far is not reported)
    if (errno == EINTR) continue;
    return libsocket_internal::FailedTransfer(reading, errno);
  }
  return len;
}

}  // namespace

int libsocket_internal::FailedTransfer(bool reading, int error) {
  const char* name = reading ? "libsocket_nvread(): recv() failed" : "libsocket_nvwrite(): send() failed";
  switch (error) {
    case 0:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return -2;
    case ETIMEDOUT:
    case ENETRESET:
      libsocket_log(libsocket_flags(LOG_ERROR),
                    "%s : error code=%d [The connection has been broken due to \"keep-alive\" "
                    "activity detecting a failure while the operation was in progress.]",
                    name, error);
      return 0;
    case ECONNABORTED:
    case ENOTCONN:
    case EHOSTUNREACH:
      return 0;
    default:
      if (!reading) libsocket_log(libsocket_flags(LOG_INFO), "%s : error code=%d", name, error);
      return -1;
  }
}

int libsocket_internal::ReceiveSome(int sock, char* buf, int len, bool wait) {
  if (len <= 0 || buf == nullptr) return -1;
  while (true) {
    ssize_t got = recv(sock, buf, static_cast<size_t>(len), wait ? 0 : MSG_DONTWAIT);
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return 0;  // the peer closed
    if (errno != EINTR) return FailedTransfer(true, errno);
  }
}

int libsocket_internal::TransferWithTimeoutSet(bool reading, int sock, char* buf, const char* data,
                                               int len, int timeoutSec, bool setTimeout) {
  return Transfer(reading ? Direction::kRead : Direction::kWrite, sock, buf, data, len, timeoutSec,
                  setTimeout);
}

int libsocket_nvread(int sock, char* buf, int len, int timeoutSec) {
  return Transfer(Direction::kRead, sock, buf, nullptr, len, timeoutSec);
}

int libsocket_nvwrite(int sock, const char* buf, int len, int timeoutSec) {
  return Transfer(Direction::kWrite, sock, nullptr, buf, len, timeoutSec);
}
