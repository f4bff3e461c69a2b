/*
 * Runs the simulator's TCP server. Start binds one listener per endpoint, gives each its own
 * ChannelModel and an accept thread, and AcceptLoop hands each accepted connection to a detached
 * thread that runs Serve. Serve reads the ten-byte request and renders the body from the
 * listener's model under that listener's lock. It then sends the body normally, or as the
 * endpoint's fault or a silent spell dictates. Every wait also polls a self-pipe that Stop writes
 * once, so accept loops, held connections and pauses all wake together; Stop then joins the
 * acceptors and waits for a counter of live connection threads to reach zero before it closes
 * descriptors.
 */
#include "chanstat_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace chanstat {

namespace {

// While 64 connection threads are live, a new connection is closed right after accept, so held
// faults cannot pile up threads without bound.
constexpr int kMaxConnections = 64;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// MSG_NOSIGNAL makes a send to a peer that has closed return an error instead of raising SIGPIPE.
// A zero return or any error other than EINTR gives false, so callers stop feeding a poller that
// is gone.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Accepts only a numeric address, tried as IPv4 first and then as IPv6; host names fail with an
// error. With port 0 the kernel picks the port, and getsockname reads the chosen one back into
// *boundPort.
int BindListener(const std::string& address, int port, int* boundPort, std::string* error) {
  sockaddr_storage ss{};
  socklen_t len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v6;
  } else {
    *error = "not a numeric address: " + address;
    return -1;
  }
  int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  // Lets a restarted simulator bind the same port while earlier connections are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 32) != 0) {
    *error = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  *boundPort = ntohs(ss.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  return fd;
}

}  // namespace

Server::~Server() { Stop(); }

bool SilentAt(std::int64_t sinceStartMs, int everySec, int forSec) {
  if (everySec <= 0 || forSec <= 0) return false;
  // Example with every 60 and for 20: the period is 60000 ms and a poll at 100000 ms lies 40000 ms
  // into its period, which is at least 60000 - 20000, so it is silent.
  const std::int64_t period = static_cast<std::int64_t>(everySec) * 1000;
  return sinceStartMs % period >= period - static_cast<std::int64_t>(forSec) * 1000;
}

// Measured on the steady clock from Start, so every model's second 0 is the moment Start ran and
// wall-clock changes do not move the schedule.
std::int64_t Server::NowSeconds() const { return (SteadyMs() - startMs_) / 1000; }

int Server::Start(const ServerOptions& options, std::string* error) {
  if (running_) {
    *error = "already running";
    return -1;
  }
  options_ = options;
  startMs_ = SteadyMs();
  // Non-blocking, so Stop's single write never blocks. Nobody reads the pipe, so once written it
  // stays readable and every later poll on it returns at once.
  if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  for (const Endpoint& e : options_.endpoints) {
    auto l = std::make_unique<Listener>();
    l->endpoint = e;
    l->fd = BindListener(options_.bindAddress, e.port, &l->port, error);
    if (l->fd < 0) {
      *error = e.name + " port: " + *error;
      // Listeners bound so far and the pipe are released, so a failed Start leaves nothing
      // listening and running_ stays false.
      for (auto& done : listeners_) close(done->fd);
      listeners_.clear();
      close(stopPipe_[0]);
      close(stopPipe_[1]);
      stopPipe_[0] = stopPipe_[1] = -1;
      return -1;
    }
    // Every endpoint gets its own model, all with the same seed and a schedule starting at second
    // 0.
    l->model = std::make_unique<ChannelModel>(e.kind, e.channels, options_.seed, 0,
                                              options_.meanHoldSec);
    listeners_.push_back(std::move(l));
  }
  running_ = true;
  for (auto& l : listeners_) {
    Listener* raw = l.get();
    // The raw pointer stays valid because listeners_ is cleared only in Stop, after this thread
    // has been joined and every connection thread has finished.
    raw->acceptor = std::thread([this, raw] { AcceptLoop(raw); });
  }
  return 0;
}

int Server::Port(size_t i) const { return i < listeners_.size() ? listeners_[i]->port : 0; }

void Server::Stop() {
  // The exchange makes Stop run its body once, even when the destructor calls it again after an
  // explicit Stop or after a failed Start.
  if (!running_.exchange(false)) return;
  char b = 1;
  // A single byte wakes every waiter, acceptors and connection threads alike, because the pipe is
  // never drained.
  ssize_t ignored = write(stopPipe_[1], &b, 1);
  (void)ignored;
  for (auto& l : listeners_) {
    if (l->acceptor.joinable()) l->acceptor.join();
    // Each listening socket is closed only after its acceptor has returned, so accept4 never runs
    // on a closed descriptor.
    close(l->fd);
  }
  {
    std::unique_lock<std::mutex> lock(activeLock_);
    // Connection threads are detached, so this wait is the only thing that keeps the Listener
    // objects and the pipe alive until the last Serve has returned.
    activeDone_.wait(lock, [this] { return active_ == 0; });
  }
  listeners_.clear();
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  stopPipe_[0] = stopPipe_[1] = -1;
}

bool Server::WaitReadable(int fd, int timeoutMs) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  int r;
  do {
    r = poll(fds, 2, timeoutMs);
  } while (r < 0 && errno == EINTR);
  // True only when fd has data, a hangup or an error and the stop pipe is not readable. A timeout,
  // a poll failure or a stop all give false, which every caller treats as a reason to give up.
  return r > 0 && (fds[1].revents & POLLIN) == 0 && fds[0].revents != 0;
}

// Silent until the peer gives up, the hold ends or the server stops; whatever the peer sends
// is dropped.
void Server::HoldSilently(int fd) const {
  // The deadline is fixed once, so data arriving from the peer never extends the hold beyond
  // holdMs.
  for (std::int64_t end = SteadyMs() + options_.holdMs;;) {
    int left = static_cast<int>(end - SteadyMs());
    if (left <= 0 || !WaitReadable(fd, left)) return;
    char sink[256];
    if (recv(fd, sink, sizeof sink, 0) <= 0) return;
  }
}

void Server::AcceptLoop(Listener* l) {
  for (;;) {
    pollfd fds[2] = {{l->fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop wins even when a connection is waiting to be accepted at the same moment.
    if (fds[1].revents & POLLIN) return;
    int fd = accept4(l->fd, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept, such as a peer that reset before it was taken, is skipped and the loop
    // keeps listening.
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(activeLock_);
      if (active_ >= kMaxConnections) {
        close(fd);
        continue;
      }
      ++active_;
    }
    // The thread closes fd before it decrements active_, so Stop's wait ends only after every
    // accepted descriptor is closed.
    std::thread([this, l, fd] {
      Serve(l, fd);
      close(fd);
      std::lock_guard<std::mutex> lock(activeLock_);
      if (--active_ == 0) activeDone_.notify_all();
    }).detach();
  }
}

void Server::Serve(Listener* l, int fd) {
  const Endpoint& e = l->endpoint;
  // Closes before reading the request, yet the connection still counts as served.
  if (e.fault == Fault::kClose) {
    ++served_;
    if (options_.verbose) std::fprintf(stderr, "chanstat-sim: %s: closed at once\n", e.name.c_str());
    return;
  }

  // The request may come in pieces; it is complete at ten bytes.
  std::string request;
  // One deadline covers the whole request, so a request sent in several pieces cannot stretch the
  // timeout by arriving slowly.
  std::int64_t deadline = SteadyMs() + options_.requestTimeoutMs;
  while (request.size() < static_cast<size_t>(kRequestSize)) {
    int left = static_cast<int>(deadline - SteadyMs());
    if (left <= 0 || !WaitReadable(fd, left)) return;
    char buf[kRequestSize];
    // Asks only for the bytes still missing, so anything the peer sends after ten bytes never
    // enters the request.
    ssize_t n = recv(fd, buf, kRequestSize - request.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  // A wrong request, such as the other port's, gets neither a reply nor a count in served_.
  if (request != e.request) {
    std::fprintf(stderr, "chanstat-sim: %s: unexpected request \"%s\", closing\n", e.name.c_str(),
                 request.c_str());
    return;
  }

  std::string body;
  {
    // Polls to the same port can run at once in different threads; the lock makes AdvanceTo and
    // Body see one consistent model at the same second.
    std::lock_guard<std::mutex> lock(l->modelLock);
    std::int64_t now = NowSeconds();
    l->model->AdvanceTo(now);
    body = l->model->Body(now);
  }
  std::string reply = Reply(request, body);
  // Counted before the silent spell and the faults, so silent and faulty answers are counted too.
  ++served_;
  if (options_.verbose) {
    std::fprintf(stderr, "chanstat-sim: %s: %s -> %zu bytes (%s)\n", e.name.c_str(),
                 request.c_str(), reply.size(), FaultName(e.fault));
  }

  // A silent spell takes precedence over the endpoint's fault: no bytes are sent at all.
  if (SilentAt(SteadyMs() - startMs_, options_.silentEverySec, options_.silentForSec)) {
    if (options_.verbose) std::fprintf(stderr, "chanstat-sim: %s: silent spell, no answer\n", e.name.c_str());
    HoldSilently(fd);
    return;
  }

  switch (e.fault) {
    case Fault::kNoReply:
      HoldSilently(fd);
      return;
    case Fault::kNoLength: {
      std::string header = NumberlessHeader(request);
      SendAll(fd, header.data(), header.size());
      break;
    }
    case Fault::kSplit: {
      // Example: a 1200-byte body makes a 1210-byte reply, so first = 10 + 600 = 610, the header
      // and 600 body bytes.
      size_t first = kHeaderSize + (reply.size() - kHeaderSize) / 2;
      if (!SendAll(fd, reply.data(), first)) return;
      // Wait, but give way to Stop.
      pollfd stop = {stopPipe_[0], POLLIN, 0};
      // A stop during the pause returns with the second half unsent.
      if (poll(&stop, 1, options_.splitDelayMs) > 0) return;
      SendAll(fd, reply.data() + first, reply.size() - first);
      break;
    }
    case Fault::kShort:
    case Fault::kStall: {
      // The header still declares the whole body.
      size_t first = kHeaderSize + (reply.size() - kHeaderSize) / 2;
      if (!SendAll(fd, reply.data(), first)) return;
      if (e.fault == Fault::kStall) HoldSilently(fd);
      break;
    }
    case Fault::kTrickle:
    case Fault::kTrickleHeader: {
      // Trickle sends the ten header bytes in one go; trickle-header starts from byte 0, and
      // SendAll with a size of 0 simply returns true.
      const size_t whole = e.fault == Fault::kTrickle ? kHeaderSize : 0;
      if (!SendAll(fd, reply.data(), whole)) return;
      pollfd stop = {stopPipe_[0], POLLIN, 0};
      for (size_t i = whole; i < reply.size(); ++i) {
        // A poller that gave up is noticed by the send after its close.
        if (!SendAll(fd, reply.data() + i, 1)) return;
        if (poll(&stop, 1, options_.trickleDelayMs) > 0) return;
      }
      break;
    }
    default:
      SendAll(fd, reply.data(), reply.size());
      break;
  }
  // Sends FIN so the poller sees the end of the reply; the wrapper thread closes the descriptor
  // afterwards.
  shutdown(fd, SHUT_WR);
}

}  // namespace chanstat
