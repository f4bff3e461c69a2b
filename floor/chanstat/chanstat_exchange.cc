#include "chanstat/chanstat_exchange.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "chanstat/chanstat_reply.h"
#include "clock.h"

namespace vantrik {
namespace {

// Waits are cut into slices so that a closing program is not held up by a silent server.
constexpr int kSliceMs = 100;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// 1 ready, 0 time-out, -1 cancelled or poll failed.
int WaitFor(int fd, short events, std::uint64_t deadline, const std::atomic<bool>* cancel) {
  for (;;) {
    if (Cancelled(cancel)) return -1;
    std::uint64_t now = platform::TickMs();
    if (now >= deadline) return 0;
    std::uint64_t left = deadline - now;
    int slice = left < kSliceMs ? static_cast<int>(left) : kSliceMs;
    struct pollfd p = {fd, events, 0};
    int rc = poll(&p, 1, slice);
    if (rc > 0) return 1;
    if (rc < 0 && errno != EINTR) return -1;
  }
}

std::string ErrnoText(int err) {
  char buf[256];
  return std::string(strerror_r(err, buf, sizeof buf));
}

// Connects to the first address that answers within the time-out.
int Connect(const ChanstatRequest& req, const std::atomic<bool>* cancel, std::string* error) {
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* list = nullptr;
  const std::string port = std::to_string(req.port);
  int rc = getaddrinfo(req.host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    *error = std::string(gai_strerror(rc)) + " (" + req.host + ")";
    return -1;
  }
  const std::uint64_t deadline = platform::TickMs() + static_cast<std::uint64_t>(req.timeoutMs);
  *error = "no address";
  int result = -1;
  for (struct addrinfo* ai = list; ai != nullptr && result < 0; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      *error = ErrnoText(errno);
      continue;
    }
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
      result = fd;
      break;
    }
    if (errno != EINPROGRESS) {
      *error = ErrnoText(errno);
      close(fd);
      continue;
    }
    int ready = WaitFor(fd, POLLOUT, deadline, cancel);
    if (ready <= 0) {
      *error = ready == 0 ? ErrnoText(ETIMEDOUT) : "cancelled";
      close(fd);
      if (ready < 0) break;
      continue;
    }
    int soerr = 0;
    socklen_t len = sizeof soerr;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
    if (soerr != 0) {
      *error = ErrnoText(soerr);
      close(fd);
      continue;
    }
    result = fd;
  }
  freeaddrinfo(list);
  return result;
}

bool SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  const std::uint64_t deadline = platform::TickMs() + 5000;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitFor(fd, POLLOUT, deadline, nullptr) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

void Pause(int ms, const std::atomic<bool>* cancel) {
  const std::uint64_t deadline = platform::TickMs() + static_cast<std::uint64_t>(ms);
  for (;;) {
    if (Cancelled(cancel)) return;
    std::uint64_t now = platform::TickMs();
    if (now >= deadline) return;
    std::uint64_t left = deadline - now;
    struct timespec ts = {0, static_cast<long>((left < kSliceMs ? left : kSliceMs) * 1000000)};
    nanosleep(&ts, nullptr);
  }
}

// What ReadExact reads. Each read has one deadline, the time-out counted from its start,
// so a server that trickles small pieces cannot stretch it.
enum class ReadWait {
  // The header: silence before its first byte is the no-reply case.
  kHeader,
  kBody,
};

// Reads exactly `want` bytes into *out. 1 complete; 0 nothing at all arrived in time (only for
// kHeader); -1 the read ended early, *error says why and *out keeps what arrived. Bytes the
// system has already received are taken before any deadline is looked at, so what arrived in
// time is never left behind.
int ReadExact(int fd, std::size_t want, int timeoutMs, ReadWait wait,
              const std::atomic<bool>* cancel, std::string* out, std::string* error) {
  char buf[4096];
  const std::uint64_t deadline = platform::TickMs() + static_cast<std::uint64_t>(timeoutMs);
  while (out->size() < want) {
    if (Cancelled(cancel)) {
      *error = "cancelled";
      return -1;
    }
    std::size_t chunk = want - out->size();
    if (chunk > sizeof buf) chunk = sizeof buf;
    ssize_t n = recv(fd, buf, chunk, 0);  // the socket does not block
    if (n > 0) {
      out->append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      *error = "Connection closed by the server after " + std::to_string(out->size()) + " of " +
               std::to_string(want) + " bytes";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *error = ErrnoText(errno);
      return -1;
    }
    int ready = WaitFor(fd, POLLIN, deadline, cancel);
    if (ready < 0) {
      *error = Cancelled(cancel) ? "cancelled" : ErrnoText(errno);
      return -1;
    }
    if (ready == 0) {
      if (wait == ReadWait::kHeader && out->empty()) return 0;
      *error = "Read time out after " + std::to_string(out->size()) + " of " +
               std::to_string(want) + " bytes";
      return -1;
    }
  }
  return 1;
}

}  // namespace

ChanstatResult ChanstatExchange(const ChanstatRequest& req, const std::atomic<bool>* cancel) {
  ChanstatResult res;
  std::string error;
  Fd fd(Connect(req, cancel, &error));
  if (fd.get() < 0) {
    res.outcome = ChanstatOutcome::kConnectFailed;
    res.error = error;
    return res;
  }
  if (!SendAll(fd.get(), req.request)) {
    res.outcome = ChanstatOutcome::kNotConnected;
    return res;
  }
  if (req.pauseAfterSendMs > 0) Pause(req.pauseAfterSendMs, cancel);

  int rc = ReadExact(fd.get(), kChanstatHeaderSize, req.timeoutMs, ReadWait::kHeader, cancel,
                     &res.header, &res.error);
  if (rc == 0) {
    res.outcome = ChanstatOutcome::kTimeout;
    return res;
  }
  if (rc < 0) {
    res.outcome = ChanstatOutcome::kReadError;
    return res;
  }
  int length = ChanstatBodyLength(res.header);
  if (length > req.bodyLimit) length = req.bodyLimit;
  if (length > 0 && ReadExact(fd.get(), static_cast<std::size_t>(length), req.timeoutMs,
                              ReadWait::kBody, cancel, &res.body, &res.error) < 0) {
    // What arrived is still the server's word on those channels and is shown; only a closing
    // program drops it.
    res.outcome = Cancelled(cancel) ? ChanstatOutcome::kReadError : ChanstatOutcome::kShortBody;
    return res;
  }
  res.outcome = ChanstatOutcome::kReply;
  return res;
}

}  // namespace vantrik
