// The web board's network thread: its start and end, its loop, accepting and admitting
// connections, and the time-outs. What it answers is in board_net_http.cc, how bytes move in
// board_net_io.cc.
#include "web/board_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "web/board_net_conn.h"
#include "web/board_wire.h"

namespace vantrik {

using namespace board_net;  // NOLINT: the limits of board_net_conn.h

namespace {

std::string PeerText(const sockaddr_storage& ss) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (ss.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, text, sizeof text);
  } else if (ss.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &a, text, sizeof text);
    }
  }
  return text;
}

}  // namespace



BoardNet::BoardNet(const BoardServerOptions& options, const BoardNetHooks& hooks, const QByteArray& page)
    : options_(options), hooks_(hooks), page_(page) {}

BoardNet::~BoardNet() {
  if (thread_.joinable()) {
    Post({Command::kStop, {}});
    thread_.join();
  }
  for (auto& c : conns_) {
    if (!c->closed) ::close(c->fd);
    if (c->ssl != nullptr) SSL_free(c->ssl);
  }
  if (tls_ != nullptr) SSL_CTX_free(tls_);
  if (listen_ >= 0) ::close(listen_);
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

long long BoardNet::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}



int BoardNet::Start(std::string* error) {
  // A certificate that cannot be used leaves the board off, not serving in clear.
  if (!options_.certFile.empty() && !LoadTls(error)) return kBoardTlsFailed;
  sockaddr_storage ss{};
  socklen_t len = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (inet_pton(AF_INET, options_.address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(options_.port));
    len = sizeof *v4;
  } else if (inet_pton(AF_INET6, options_.address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(options_.port));
    len = sizeof *v6;
  } else {
    *error = "not an address: " + options_.address;
    return kBoardListenFailed;
  }
  listen_ = socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_ < 0) {
    *error = std::strerror(errno);
    return kBoardListenFailed;
  }
  const int one = 1, zero = 0;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // "::" means every address, IPv4 ones included.
  if (ss.ss_family == AF_INET6) setsockopt(listen_, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(listen_, SOMAXCONN) != 0) {
    const int e = errno;
    *error = std::strerror(e);
    ::close(listen_);
    listen_ = -1;
    return e == EADDRINUSE ? kBoardPortInUse : kBoardListenFailed;
  }
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);

  // The console's own sockets and files come first: the board never holds more than half of
  // the descriptors the process may open.
  rlimit rl{};
  long long fdRoom = 1024;
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) fdRoom = static_cast<long long>(rl.rlim_cur);
  const int asked = options_.maxConnections > 0 ? options_.maxConnections : 4 * options_.maxViewers + 16;
  cap_ = static_cast<int>(std::max(8LL, std::min<long long>(asked, fdRoom / 2)));
  perAddress_ = options_.maxPerAddress > 0 ? options_.maxPerAddress : std::max(8, cap_ / 4);

  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (wake_ < 0 || epoll_ < 0) {
    *error = std::strerror(errno);
    return kBoardListenFailed;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &wake_;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  ev.data.ptr = &listen_;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &ev);
  thread_ = std::thread([this] { Run(); });
  return kBoardStarted;
}

void BoardNet::Post(Command command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(std::move(command));
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void BoardNet::Broadcast(const QByteArray& message) {
  if (!message.isEmpty() && wake_ >= 0) Post({Command::kBroadcast, message});
}

void BoardNet::SetState(const QByteArray& state, unsigned long long generation) {
  if (wake_ >= 0) Post({Command::kState, state, generation});
}

void BoardNet::Log(const std::string& line) const {
  if (hooks_.log) hooks_.log(line);
}

// Refusals are logged ten a minute at most, so a prober cannot fill the operation log.
void BoardNet::Refused(const std::string& line) {
  const long long minute = static_cast<long long>(std::time(nullptr)) / 60;
  if (minute != refusalMinute_) {
    if (refusalsUnlogged_ > 0) Log("웹 상황판: 거절 " + std::to_string(refusalsUnlogged_) + "건 더 (기록 생략)");
    refusalMinute_ = minute;
    refusalLines_ = 0;
    refusalsUnlogged_ = 0;
  }
  if (refusalLines_ < 10) {
    ++refusalLines_;
    Log(line);
  } else {
    ++refusalsUnlogged_;
  }
}

void BoardNet::Run() {
  epoll_event events[64];
  for (;;) {
    // Work left over from the last turn is done in this one, after a look at what came.
    const int n = epoll_wait(epoll_, events, 64, ready_.empty() ? static_cast<int>(kSweepMs) : 0);
    ++turn_;
    for (int i = 0; i < n; ++i) {
      void* what = events[i].data.ptr;
      if (what == &wake_) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
        std::vector<Command> commands;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          commands.swap(commands_);
        }
        for (Command& c : commands) {
          if (c.kind == Command::kStop) return;
          if (c.kind == Command::kState) {
            ServeState(c.bytes, c.generation);
          } else {
            // One frame for every viewer: the header is made once and the message's bytes are
            // the caller's, shared.
            if (viewers_ == 0) continue;
            const QByteArray plain = board_net::TextFrame(c.bytes, false);
            QByteArray compressed;  // made once, when the first viewer that agreed needs it
            bool askFull = false;
            for (std::size_t k = 0; k < conns_.size(); ++k) {
              Conn* v = conns_[k].get();
              if (v->closed || v->state != Conn::kViewer || v->closeAfter) continue;
              if (!v->lean) {
                if (!v->fullDue && NowMs() - v->lastFullMs >= options_.fullEveryMs) {
                  v->fullDue = true;
                  askFull = true;
                }
                continue;
              }
              if (v->deflate && compressed.isEmpty()) compressed = board_net::TextFrame(c.bytes, true);
              if (Queue(v, v->deflate ? compressed : plain)) Flush(v);
            }
            if (askFull) AskState();
          }
        }
      } else if (what == &listen_) {
        Accept();
      } else {
        Conn* c = static_cast<Conn*>(what);
        if (!c->closed) OnEvent(c, events[i].events);
      }
    }
    RunReady();
    if (NowMs() - lastSweep_ >= kSweepMs) Sweep();
    // Connections closed in this round go now, when no event of the round can name them.
    ready_.erase(std::remove_if(ready_.begin(), ready_.end(), [](const Conn* c) { return c->closed; }), ready_.end());
    conns_.erase(std::remove_if(conns_.begin(), conns_.end(), [](const auto& c) { return c->closed; }), conns_.end());
  }
}

void BoardNet::SetListening(bool on) {
  if (on == listening_) return;
  listening_ = on;
  epoll_event ev{};
  ev.events = on ? static_cast<uint32_t>(EPOLLIN) : 0u;
  ev.data.ptr = &listen_;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, listen_, &ev);
}

void BoardNet::Accept() {
  for (int i = 0; i < 64; ++i) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    const int fd = accept4(listen_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The process is out of descriptors: waiting connections stay in the kernel's queue
        // rather than the listening socket waking this thread again and again.
        Refused("웹 상황판: 파일 설명자가 모자라 연결을 잠시 받지 않습니다");
        SetListening(false);
        resumeAt_ = NowMs() + kAcceptPauseMs;
      }
      return;
    }
    Admit(fd, PeerText(ss));
  }
}

// Which connection gives way to a new one. First one that has sent nothing at all, the oldest:
// holding connections open costs an attacker as much as it costs the board. Then one whose
// request or TLS handshake has begun, the one longest without a byte, so that a handshake
// under way outlasts a stalled one. Last, and only for the cap in all, a kept-alive one that
// has been answered before, idle the longest: a proxy's pool is worth more than a stranger's
// connection. A connection being answered, a viewer and a request waiting for the state
// never give way.
bool BoardNet::Evict(const std::string* peer) {
  Conn* pick = nullptr;
  int pickRank = 0;
  long long pickKey = 0;
  for (const auto& p : conns_) {
    Conn* c = p.get();
    if (c->closed || c->state != Conn::kHead || !c->out.empty() || (peer != nullptr && c->peer != *peer)) continue;
    int rank = 0;
    long long key = c->since;
    if (c->answered > 0) {
      if (peer != nullptr) continue;
      rank = 2;
    } else if (c->heardAt != 0) {
      rank = 1;
      key = c->heardAt;
    }
    if (pick == nullptr || rank < pickRank || (rank == pickRank && key < pickKey)) {
      pick = c;
      pickRank = rank;
      pickKey = key;
    }
  }
  if (pick == nullptr) return false;
  Close(pick);
  return true;
}

void BoardNet::Admit(int fd, const std::string& peer) {
  int live = 0, waitingFromPeer = 0;
  for (const auto& c : conns_) {
    if (c->closed) continue;
    ++live;
    if (c->state == Conn::kHead && c->answered == 0 && c->out.empty() && c->peer == peer) ++waitingFromPeer;
  }
  // One address holds so many connections that have not yet sent a request, whatever else it
  // holds: an office behind one address, or a proxy, keeps its answered connections alive.
  if (waitingFromPeer >= perAddress_ && Evict(&peer)) --live;
  if (live >= cap_) {
    if (!Evict(nullptr)) {
      ::close(fd);
      Refused("웹 상황판: 연결 수 초과로 거절 (" + peer + ", 최대 " + std::to_string(cap_) + ")");
      return;
    }
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto c = std::make_unique<Conn>();
  c->fd = fd;
  c->peer = peer;
  c->since = c->progress = NowMs();
  if (tls_ != nullptr) {
    c->ssl = SSL_new(tls_);
    if (c->ssl == nullptr || SSL_set_fd(c->ssl, fd) != 1) {
      if (c->ssl != nullptr) SSL_free(c->ssl);
      ::close(fd);
      return;
    }
    SSL_set_accept_state(c->ssl);
    c->handshaking = true;
  }
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.ptr = c.get();
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    ::close(fd);
    return;
  }
  c->watched = ev.events;
  Conn* admitted = c.get();
  conns_.push_back(std::move(c));
  // A client's request usually follows its connection at once: read now, before the next
  // connection of a burst could take this one's place.
  ReadFrom(admitted);
}

bool BoardNet::Reading(const Conn* c) const {
  if (c->closed || c->peerDone) return false;
  if (c->state == Conn::kLinger) return true;
  if (c->closeAfter) return false;
  if (c->state == Conn::kHead) {
    return c->out.empty() && c->in.size() < static_cast<std::size_t>(options_.maxHeadBytes);
  }
  return c->state == Conn::kViewer && c->in.size() < kFrameMax + 14;  // a whole frame, header and all
}

void BoardNet::MarkReady(Conn* c) {
  if (c->ready || c->closed) return;
  c->ready = true;
  ready_.push_back(c);
}

bool BoardNet::MayWork(Conn* c, int most) {
  if (c->turn != turn_) {
    c->turn = turn_;
    c->work = 0;
  }
  if (c->work >= most) {
    MarkReady(c);
    return false;
  }
  ++c->work;
  return true;
}

void BoardNet::RunReady() {
  std::vector<Conn*> work;
  work.swap(ready_);
  for (Conn* c : work) {
    c->ready = false;
    if (c->closed) continue;
    Process(c);
    // What OpenSSL decrypted already raises no event of its own.
    if (!c->closed && c->ssl != nullptr && SSL_pending(c->ssl) > 0 && Reading(c)) ReadFrom(c);
    if (!c->closed) Watch(c);
  }
}

void BoardNet::Watch(Conn* c) {
  if (c->closed) return;
  const unsigned want = (Reading(c) ? EPOLLIN | EPOLLRDHUP : 0u) | (c->out.empty() && !c->tlsWantsWrite ? 0u : EPOLLOUT);
  if (want == c->watched) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.ptr = c;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, c->fd, &ev);
  c->watched = want;
}

void BoardNet::OnEvent(Conn* c, unsigned events) {
  // Both ways shut or reset: nothing more can be sent or read.
  if ((events & (EPOLLHUP | EPOLLERR)) != 0) {
    Close(c, c->state == Conn::kViewer ? "끊김" : "");
    return;
  }
  if ((events & EPOLLOUT) != 0) {
    Flush(c);
    // OpenSSL's handshake (or a read) waited to write.
    if (!c->closed && c->ssl != nullptr && c->tlsWantsWrite) ReadFrom(c);
  }
  if (c->closed) return;
  if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) ReadFrom(c);
  if (!c->closed) Watch(c);
}
















void BoardNet::Close(Conn* c, const std::string& why) {
  if (c->closed) return;
  if (c->state == Conn::kViewer) {
    if (!why.empty()) Refused("웹 상황판: " + c->peer + " 화면 연결 끊음 (" + why + ")");
    if (why.rfind(kNotReading, 0) == 0) ++viewersDropped_;
    --viewers_;
    if (hooks_.viewers) hooks_.viewers(viewers_);
  } else if (c->state == Conn::kViewerWait) {
    --viewersWaiting_;
  }
  released_ += static_cast<long long>(c->in.capacity() + c->message.capacity()) + c->unsent +
               (c->ssl != nullptr ? kTlsHeld : 0);
  epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
  ::close(c->fd);
  if (c->ssl != nullptr) {
    SSL_free(c->ssl);
    c->ssl = nullptr;
  }
  c->closed = true;
  c->fd = -1;
  c->out.clear();
  c->in.clear();
  c->in.shrink_to_fit();
  c->message.clear();
  c->message.shrink_to_fit();
  c->pongs.clear();
}

void BoardNet::Sweep() {
  const long long now = NowMs();
  lastSweep_ = now;
  if (!listening_ && now >= resumeAt_) SetListening(true);
  // What dropped connections held goes back to the system: many small pieces freed in any
  // order leave the allocator's pages partly used, and the console would keep a flood's
  // high-water mark for the rest of its run.
  if (released_ >= kTrimFrom) {
    released_ = 0;
    malloc_trim(0);
  }
  for (std::size_t i = 0; i < conns_.size(); ++i) {
    Conn* c = conns_[i].get();
    if (c->closed) continue;
    const bool stalled = !c->out.empty() && now - c->progress > kStallMs;
    switch (c->state) {
      case Conn::kHead:
        if (c->closeAfter) {
          if (stalled) Close(c);
        } else if (c->out.empty() && now - c->since > options_.headTimeoutMs) {
          // A request begun and not finished in time is told so; an idle connection just ends.
          if (c->in.empty()) {
            Close(c);
          } else {
            Refuse(c, 408, "408 Request Timeout\n");
          }
        } else if (stalled) {
          Close(c);
        }
        break;
      case Conn::kViewer:
        if (stalled) Close(c, std::string(kNotReading) + ", 보내지 못한 " + std::to_string(c->unsent) + "바이트");
        break;
      case Conn::kLinger:
        if (now > c->lingerUntil) Close(c);
        break;
      case Conn::kStateWait:
      case Conn::kViewerWait:
        break;
    }
  }
}

}  // namespace vantrik
