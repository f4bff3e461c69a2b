// Many viewers of the web board from one process: N WebSocket clients on non-blocking sockets
// in one epoll loop, each asking as the board's page does (lean changes, permessage-deflate
// offered), reading every message, for SECONDS. The descriptors are raised to the hard limit
// for this process alone; the connections come from SOURCES loopback addresses (127.0.0.1 …),
// as viewers come from many machines, so that the board's per-address share admits them.
// Prints how many connected and stayed, the messages, and the time from a change (the
// message's "changed", wall clock ms) to each viewer: median, p99, max.
//
//   viewer_swarm PORT TOKEN N SECONDS [SOURCES]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "web/board_wire.h"

namespace {

// Wall clock rather than a steady clock, because each latency subtracts a timestamp that was taken
// in another process on the same host.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One client connection, found by its position in viewers, which is also the value epoll hands
// back. The flags only move forward: asked once the upgrade request is sent, upgraded after a 101
// reply, and closed once the descriptor is closed or was never opened. A closed viewer is skipped
// on any later event.
struct Viewer {
  int fd = -1;
  bool asked = false;
  bool upgraded = false;
  bool closed = false;
  bool deflate = false;
  // Received bytes not yet parsed: first the HTTP reply head, then WebSocket frames.
  std::string in;
  std::string message;  // a message in pieces
  // Kept from the text frame so that the continuation frames after it are inflated with it as one
  // message.
  bool messageCompressed = false;
};

// The number after "changed": in a message; 0 when absent.
long long Changed(const std::string& m) {
  const std::size_t at = m.find("\"changed\":");
  if (at == std::string::npos) return 0;
  long long v = 0;
  // at + 10 skips the ten characters of "changed": itself, so "changed":1234, yields 1234. A space
  // or sign right after the colon yields 0, which the caller treats as no sample.
  for (std::size_t i = at + 10; i < m.size() && m[i] >= '0' && m[i] <= '9'; ++i) v = v * 10 + (m[i] - '0');
  return v;
}

double Percentile(std::vector<long long>* v, double p) {
  if (v->empty()) return 0;
  // k = floor(p * size), clamped to the last index: with 10 samples, p 0.5 gives 5 (the sixth
  // smallest) and p 0.99 gives 9 (the largest). nth_element reorders the vector in place but keeps
  // every value.
  const std::size_t k = std::min(v->size() - 1, static_cast<std::size_t>(p * static_cast<double>(v->size())));
  std::nth_element(v->begin(), v->begin() + static_cast<long>(k), v->end());
  return static_cast<double>((*v)[k]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: viewer_swarm PORT TOKEN N SECONDS [SOURCES]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string token = argv[2];
  const int n = std::atoi(argv[3]);
  const int seconds = std::atoi(argv[4]);
  // At least 1, so next % sources never divides by zero.
  const int sources = argc > 5 ? std::max(1, std::atoi(argv[5])) : 8;
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);

  const std::string request = "GET /ws?token=" + token +
                              "&lean=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                              "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n";
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Viewer> viewers(static_cast<std::size_t>(n));
  std::vector<long long> latencies;
  // 4u << 20 is room for about 4.2 million samples, so push_back rarely reallocates during the
  // run.
  latencies.reserve(4u << 20);
  long long messages = 0, bytes = 0;
  int upgraded = 0, failed = 0, dropped = 0;
  const long long start = NowMs();
  // epoll_wait waits at most 50 ms, so the deadline is checked again soon even when no socket is
  // ready.
  const long long end = start + seconds * 1000LL;
  int next = 0;
  epoll_event events[1024];
  char buf[65536];
  while (NowMs() < end) {
    // Connections in steps, so that the board's accept queue is not flooded.
    for (int made = 0; next < n && made < 200 && next - upgraded - failed < 400; ++made, ++next) {
      // At most 200 sockets are made per pass, and none while 400 are in flight (made but neither
      // upgraded nor failed). Example: with next 400, upgraded 150 and failed 10, 240 are in
      // flight, so this pass may add 160.
      Viewer& v = viewers[static_cast<std::size_t>(next)];
      v.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (v.fd < 0) {
        ++failed;
        v.closed = true;
        continue;
      }
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<unsigned>(next % sources));
      bind(v.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<uint16_t>(port));
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // A non-blocking connect normally returns EINPROGRESS. Completion shows up as EPOLLOUT,
      // where the request is sent.
      if (connect(v.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        close(v.fd);
        ++failed;
        v.closed = true;
        continue;
      }
      epoll_event e{};
      e.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
      e.data.u32 = static_cast<std::uint32_t>(next);
      epoll_ctl(ep, EPOLL_CTL_ADD, v.fd, &e);
    }
    const int got = epoll_wait(ep, events, 1024, 50);
    for (int i = 0; i < got; ++i) {
      Viewer& v = viewers[events[i].data.u32];
      if (v.closed) continue;
      // The first writable event sends the whole request. A short send counts as a failure and is
      // not retried. Data that is ready at the same time is read on the next wait, because the
      // readiness is level-triggered.
      if ((events[i].events & EPOLLOUT) != 0 && !v.asked) {
        if (send(v.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
          v.closed = true;
          ++failed;
          close(v.fd);
          continue;
        }
        epoll_event e{};
        // Writable interest is dropped here; otherwise a socket that stays writable would wake
        // epoll_wait on every pass.
        e.events = EPOLLIN | EPOLLRDHUP;
        e.data.u32 = events[i].data.u32;
        epoll_ctl(ep, EPOLL_CTL_MOD, v.fd, &e);
        v.asked = true;
        continue;
      }
      bool ended = false;
      // Drains until the socket would block. A return of 0 (the peer closed) or a hard error ends
      // the viewer; EINTR only stops this drain.
      for (;;) {
        const ssize_t r = recv(v.fd, buf, sizeof buf, 0);
        if (r > 0) {
          v.in.append(buf, static_cast<std::size_t>(r));
          bytes += r;
          continue;
        }
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) ended = true;
        break;
      }
      if (!v.upgraded) {
        // Nothing is decided until the whole reply head has arrived. Any status other than 101
        // ends the viewer as failed.
        const std::size_t head = v.in.find("\r\n\r\n");
        if (head != std::string::npos) {
          if (v.in.compare(0, 12, "HTTP/1.1 101") != 0) {
            ended = true;
          } else {
            v.upgraded = true;
            v.deflate = v.in.substr(0, head).find("permessage-deflate") != std::string::npos;
            ++upgraded;
            v.in.erase(0, head + 4);
          }
        }
      }
      while (v.upgraded && !v.in.empty()) {
        vantrik::WsFrame f;
        // The code treats kFrameMore as a frame still waiting for bytes, any other negative value
        // as fatal, and a non-negative value as the count of bytes consumed.
        const long used = vantrik::ReadFrame(v.in, 4u << 20, false, &f, v.deflate);
        if (used == vantrik::kFrameMore) break;
        if (used < 0) {
          ended = true;
          break;
        }
        v.in.erase(0, static_cast<std::size_t>(used));
        if (f.opcode == vantrik::kWsClose) {
          ended = true;
          break;
        }
        // Ping, pong and binary frames are consumed and ignored.
        if (f.opcode != vantrik::kWsText && f.opcode != vantrik::kWsContinuation) continue;
        if (f.opcode == vantrik::kWsText) {
          v.message.clear();
          v.messageCompressed = f.compressed;
        }
        v.message += f.payload;
        if (!f.fin) continue;
        std::string text;
        if (v.messageCompressed) {
          // 8u << 20 caps the inflated message at 8 MiB; a failed inflate ends the viewer.
          if (!vantrik::InflateMessage(v.message, 8u << 20, &text)) {
            ended = true;
            break;
          }
        } else {
          text.swap(v.message);
        }
        ++messages;
        const long long changed = Changed(text);
        // Both timestamps come from this host's wall clock: a changed value of 1000 read at 1012
        // gives a sample of 12 ms.
        if (changed > 0) latencies.push_back(NowMs() - changed);
      }
      // A viewer that ends after its upgrade is counted as dropped; one that ends before it is
      // counted as failed, which the summary prints as refused.
      if (ended) {
        if (v.upgraded) ++dropped;
        else ++failed;
        v.closed = true;
        close(v.fd);
      }
    }
  }
  int open = 0;
  for (const Viewer& v : viewers) open += (!v.closed && v.upgraded) ? 1 : 0;
  const std::size_t samples = latencies.size();
  const double p50 = Percentile(&latencies, 0.5);
  const double p99 = Percentile(&latencies, 0.99);
  // A full scan still sees every sample, because nth_element only reordered them.
  const double worst = latencies.empty() ? 0 : static_cast<double>(*std::max_element(latencies.begin(), latencies.end()));
  std::printf("viewer swarm: %d asked, %d connected, %d still at the end, %d dropped, %d refused; %lld messages, "
              "%.1f MB on the wire\n",
              n, upgraded, open, dropped, failed, messages, static_cast<double>(bytes) / 1048576.0);
  std::printf("change to a viewer: median %.0f ms, p99 %.0f ms, max %.0f ms over %zu deliveries\n", p50, p99, worst,
              samples);
  return 0;
}
