#include "web/board_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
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

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "web/board_token.h"
#include "web/board_wire.h"

namespace vantrik {

namespace {

constexpr std::size_t kFrameMax = 4096;      // a viewer only listens: its frames are small
constexpr long long kLingerMs = 2000;        // reading what follows a refusal, so it arrives
constexpr long long kLingerBytes = 64 << 10;  // and no more than this of it
constexpr long long kStallMs = 30000;        // a queue that does not move for this is dropped
constexpr long long kSweepMs = 250;
constexpr long long kAcceptPauseMs = 200;  // after the process ran out of descriptors
constexpr int kReadRounds = 8;             // reads per connection and event, for fairness

const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kCsp =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'";

const char* Reason(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// What a log line may show of a path a stranger sent: printable ASCII, 80 at most.
std::string Shown(std::string_view path) {
  std::string out;
  for (const char c : path.substr(0, 80)) out += (c > ' ' && c < 0x7F) ? c : '?';
  return out;
}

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

struct BoardNet::Conn {
  enum State {
    kHead,        // waiting for a request head (new, or kept alive after an answer)
    kStateWait,   // a /state request waits for the full state
    kViewerWait,  // upgraded; waits for the full state to become a viewer
    kViewer,      // a WebSocket viewer
    kLinger,      // answered and shut for writing; what still comes is read and dropped
  };
  int fd = -1;
  std::string peer;
  State state = kHead;
  bool closed = false;
  bool closeAfter = false;  // shut once the queue is sent
  bool keepAlive = true;    // of the /state request waiting
  bool peerDone = false;    // the peer shut its side
  unsigned watched = 0;     // the epoll events asked for
  std::string in;
  std::deque<QByteArray> out;  // shared buffers: a change is one buffer for every viewer
  qsizetype outOffset = 0;
  qint64 unsent = 0;
  long long since = 0;     // when the head began to be waited for
  long long progress = 0;  // when the queue last moved or was empty
  long long lingerUntil = 0;
  long long lingerBytes = 0;
  long long messageBytes = 0;  // of the viewer's fragmented message so far
  bool inMessage = false;
  SSL* ssl = nullptr;          // owned; null without TLS
  bool handshaking = false;
  bool tlsWantsWrite = false;  // OpenSSL must write before it can go on
};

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

namespace {

std::string TlsError() {
  char text[256] = "";
  const unsigned long e = ERR_get_error();
  if (e != 0) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return text;
}

// A key under a pass phrase would make OpenSSL ask for it on the terminal; it is refused.
int NoPassPhrase(char*, int, int, void*) { return 0; }

}  // namespace

bool BoardNet::LoadTls(std::string* error) {
  ERR_clear_error();
  tls_ = SSL_CTX_new(TLS_server_method());
  if (tls_ == nullptr) {
    *error = "TLS: " + TlsError();
    return false;
  }
  SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION);
  SSL_CTX_set_options(tls_, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_mode(tls_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  SSL_CTX_set_default_passwd_cb(tls_, NoPassPhrase);
  if (SSL_CTX_use_certificate_chain_file(tls_, options_.certFile.c_str()) != 1) {
    *error = "CERT=" + options_.certFile + ": 인증서를 읽을 수 없습니다 (" + TlsError() + ")";
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(tls_, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "KEY=" + options_.keyFile + ": 키를 읽을 수 없습니다 (" + TlsError() + ")";
    return false;
  }
  if (SSL_CTX_check_private_key(tls_) != 1) {
    *error = "KEY=" + options_.keyFile + ": 인증서와 맞지 않는 키입니다";
    ERR_clear_error();
    return false;
  }
  return true;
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
    const int n = epoll_wait(epoll_, events, 64, static_cast<int>(kSweepMs));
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
            const QByteArray frame = QByteArray::fromStdString(FrameHeader(kWsText, true, c.bytes.size())) + c.bytes;
            for (std::size_t k = 0; k < conns_.size(); ++k) {
              Conn* v = conns_[k].get();
              if (v->closed || v->state != Conn::kViewer || v->closeAfter) continue;
              if (v->unsent > 0 && v->unsent + frame.size() > options_.maxUnsentBytes) {
                Close(v, "읽지 않음, 보내지 못한 " + std::to_string(v->unsent) + "바이트");
                continue;
              }
              Queue(v, frame);
              Flush(v);
            }
          }
        }
      } else if (what == &listen_) {
        Accept();
      } else {
        Conn* c = static_cast<Conn*>(what);
        if (!c->closed) OnEvent(c, events[i].events);
      }
    }
    if (NowMs() - lastSweep_ >= kSweepMs) Sweep();
    // Connections closed in this round go now, when no event of the round can name them.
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

bool BoardNet::Evict(const std::string* peer) {
  Conn* oldest = nullptr;
  for (const auto& c : conns_) {
    if (c->closed || c->state != Conn::kHead || (peer != nullptr && c->peer != *peer)) continue;
    if (oldest == nullptr || c->since < oldest->since) oldest = c.get();
  }
  if (oldest == nullptr) return false;
  Close(oldest);
  return true;
}

void BoardNet::Admit(int fd, const std::string& peer) {
  int live = 0, waitingFromPeer = 0;
  for (const auto& c : conns_) {
    if (c->closed) continue;
    ++live;
    if (c->state == Conn::kHead && c->peer == peer) ++waitingFromPeer;
  }
  // A connection that has sent no request yet gives way to a newer one: holding connections
  // open costs an attacker as much as it costs the board, and a viewer's request, which
  // follows its connection at once, is answered before its turn to give way comes.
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

void BoardNet::Watch(Conn* c) {
  if (c->closed) return;
  const bool reading = !c->peerDone && (c->state == Conn::kLinger ||
                                        ((c->state == Conn::kHead || c->state == Conn::kViewer) && !c->closeAfter));
  const unsigned want = (reading ? EPOLLIN | EPOLLRDHUP : 0u) | (c->out.empty() && !c->tlsWantsWrite ? 0u : EPOLLOUT);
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

long BoardNet::TlsWait(Conn* c, int result) {
  switch (SSL_get_error(c->ssl, result)) {
    case SSL_ERROR_WANT_READ:
      c->tlsWantsWrite = false;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      c->tlsWantsWrite = true;
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    case SSL_ERROR_SYSCALL:
      ERR_clear_error();
      return errno == 0 ? 0 : -2;
    default:
      ERR_clear_error();
      return -2;
  }
}

// Bytes from the peer: > 0 how many, 0 the peer shut its side, -1 none now, -2 broken.
long BoardNet::Receive(Conn* c, char* buf, std::size_t size) {
  if (c->ssl == nullptr || c->state == Conn::kLinger) {
    const ssize_t n = recv(c->fd, buf, size, 0);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
    return -2;
  }
  ERR_clear_error();
  errno = 0;
  if (c->handshaking) {
    const int r = SSL_do_handshake(c->ssl);
    if (r != 1) return TlsWait(c, r);
    c->handshaking = false;
    c->tlsWantsWrite = false;
  }
  const int n = SSL_read(c->ssl, buf, static_cast<int>(size));
  if (n > 0) {
    c->tlsWantsWrite = false;
    return n;
  }
  return TlsWait(c, n);
}

void BoardNet::ReadFrom(Conn* c) {
  char buf[16384];
  // What OpenSSL has already decrypted raises no event of its own: it is read out as well.
  for (int round = 0; !c->closed && (round < kReadRounds || (c->ssl != nullptr && SSL_pending(c->ssl) > 0)); ++round) {
    if ((c->watched & EPOLLIN) == 0) return;
    const long n = Receive(c, buf, sizeof buf);
    if (n > 0) {
      if (c->state == Conn::kLinger) {
        c->lingerBytes += n;
        if (c->lingerBytes > kLingerBytes) Close(c);
        continue;
      }
      c->in.append(buf, static_cast<std::size_t>(n));
      Process(c);
      if (!c->closed) Watch(c);
      continue;
    }
    if (n == -1) {
      Watch(c);
      return;
    }
    if (n == -2) {
      Close(c, c->state == Conn::kViewer ? "오류" : "");
      return;
    }
    // The peer shut its side: a viewer is gone; an HTTP client still gets what it asked for.
    c->peerDone = true;
    if (c->state == Conn::kViewer || c->state == Conn::kLinger || c->out.empty()) {
      Close(c);
    } else {
      c->closeAfter = true;
      Watch(c);
    }
    return;
  }
}

void BoardNet::Process(Conn* c) {
  if (c->state == Conn::kHead) ProcessHttp(c);
  if (!c->closed && c->state == Conn::kViewer) ProcessFrames(c);
}

void BoardNet::ProcessHttp(Conn* c) {
  while (!c->closed && c->state == Conn::kHead && !c->closeAfter) {
    HttpHead head;
    std::size_t used = 0;
    const int r = ReadRequestHead(c->in, static_cast<std::size_t>(options_.maxHeadBytes), &head, &used);
    if (r == kHeadMore) return;
    if (r != kHeadOk) {
      Refused("웹 상황판: 잘못된 요청 거절 (" + c->peer + " " + std::to_string(r) + ")");
      Refuse(c, r, QByteArray::number(r) + ' ' + Reason(r) + '\n');
      return;
    }
    c->in.erase(0, used);
    Answer(c, head);
  }
}

void BoardNet::Answer(Conn* c, const HttpHead& head) {
  const bool upgrade = FieldHasWord(head.Value("upgrade"), "websocket");
  const std::string path(head.Path());
  // None of what the board serves takes a body: refused before a byte of it is read.
  if (head.Has("transfer-encoding") || (head.Has("content-length") && head.Value("content-length") != "0")) {
    Refuse(c, 413, "413 Content Too Large: no request body\n");
    return;
  }
  const std::string presented = PresentedToken(head.Query(), head.Value("x-board-token"), head.Value("authorization"));
  if (!TokenMatches(options_.token, presented)) {
    Refused("웹 상황판: 토큰이 없거나 맞지 않는 " + std::string(upgrade ? "연결" : "요청") + " 거절 (" + c->peer + " " +
            Shown(path) + ")");
    Refuse(c, 403, "403 Forbidden: token required\n");
    return;
  }
  if (head.method != "GET") {
    Refuse(c, 405, "405 Method Not Allowed\n");
    return;
  }
  if (upgrade) {
    Upgrade(c, head);
    return;
  }
  // HTTP/1.0 gets one answer per connection; HTTP/1.1 keeps it unless told to close.
  const bool keep = head.minor == 1 && !FieldHasWord(head.Value("connection"), "close");
  if (path == "/" || path == "/index.html") {
    if (viewers_ + viewersWaiting_ >= options_.maxViewers) {
      Refused("웹 상황판: 화면 수 초과로 거절 (" + c->peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
      Refuse(c, 503, "503 Service Unavailable: too many viewers\n");
      return;
    }
    Reply(c, 200, "text/html; charset=utf-8", page_, keep);
    return;
  }
  if (path == "/state") {
    // The state read last serves again while nothing has changed, so that a script asking in
    // a loop costs the console's thread one reading per change, not one per request.
    if (haveState_ && stateGeneration_ == generation_.load()) {
      Reply(c, 200, "application/json", state_.isEmpty() ? QByteArray("{}") : state_, keep);
      return;
    }
    c->state = Conn::kStateWait;
    c->keepAlive = keep;
    c->since = NowMs();
    AskState();
    return;
  }
  Reply(c, 404, kText, "404 Not Found\n", keep);
}

void BoardNet::Upgrade(Conn* c, const HttpHead& head) {
  const std::string_view key = head.Value("sec-websocket-key");
  const std::string_view version = head.Value("sec-websocket-version");
  if (head.minor != 1 || !FieldHasWord(head.Value("connection"), "upgrade") || !ValidWebSocketKey(key) ||
      version.empty()) {
    Refuse(c, 400, "400 Bad Request: not a WebSocket handshake\n");
    return;
  }
  if (version != "13") {
    Reply(c, 426, kText, "426 Upgrade Required: WebSocket version 13\n", false, "Sec-WebSocket-Version: 13\r\n");
    return;
  }
  if (viewers_ + viewersWaiting_ >= options_.maxViewers) {
    Refused("웹 상황판: 화면 수 초과로 거절 (" + c->peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
    Refuse(c, 503, "503 Service Unavailable: too many viewers\n");
    return;
  }
  const QByteArray accept = QCryptographicHash::hash(QByteArray(key.data(), static_cast<qsizetype>(key.size())) +
                                                         "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                     QCryptographicHash::Sha1)
                                .toBase64();
  Queue(c, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
               accept + "\r\n\r\n");
  Flush(c);
  if (c->closed) return;
  if (haveState_ && stateGeneration_ == generation_.load()) {
    // Nothing has changed since the state was read: no change went to the viewers after it,
    // so it is this viewer's start as well, and the console's thread is not asked again.
    c->state = Conn::kViewer;
    ++viewers_;
    if (hooks_.viewers) hooks_.viewers(viewers_);
    if (!stateFrame_.isEmpty()) Queue(c, stateFrame_);
    Flush(c);
    return;
  }
  c->state = Conn::kViewerWait;
  c->since = NowMs();
  ++viewersWaiting_;
  AskState();
}

void BoardNet::AskState() {
  if (stateAsked_) return;
  stateAsked_ = true;
  if (hooks_.wantState) {
    hooks_.wantState();
  } else {
    ServeState(QByteArray(), generation_.load());
  }
}

void BoardNet::ServeState(const QByteArray& state, unsigned long long generation) {
  stateAsked_ = false;
  state_ = state;
  stateGeneration_ = generation;
  haveState_ = true;
  stateFrame_ =
      state.isEmpty() ? QByteArray() : QByteArray::fromStdString(FrameHeader(kWsText, true, state.size())) + state;
  const QByteArray& frame = stateFrame_;
  std::vector<Conn*> viewers, answered;
  for (const auto& p : conns_) {
    Conn* c = p.get();
    if (c->closed) continue;
    if (c->state == Conn::kViewerWait) {
      --viewersWaiting_;
      ++viewers_;
      c->state = Conn::kViewer;
      viewers.push_back(c);
    } else if (c->state == Conn::kStateWait) {
      c->state = Conn::kHead;
      c->since = NowMs();
      answered.push_back(c);
    }
  }
  // The console hears of its new viewers before they hear anything.
  if (!viewers.empty() && hooks_.viewers) hooks_.viewers(viewers_);
  for (Conn* c : viewers) {
    if (!frame.isEmpty()) Queue(c, frame);
    Flush(c);
    if (!c->closed) Process(c);
    if (!c->closed) Watch(c);
    if (!c->closed && c->ssl != nullptr && SSL_pending(c->ssl) > 0) ReadFrom(c);
  }
  for (Conn* c : answered) {
    Reply(c, 200, "application/json", state.isEmpty() ? QByteArray("{}") : state, c->keepAlive);
    if (!c->closed) Process(c);
    if (!c->closed) Watch(c);
    if (!c->closed && c->ssl != nullptr && SSL_pending(c->ssl) > 0) ReadFrom(c);
  }
}

void BoardNet::ProcessFrames(Conn* c) {
  while (!c->closed && !c->closeAfter) {
    WsFrame f;
    const long used = ReadFrame(c->in, kFrameMax, true, &f);
    if (used == kFrameMore) return;
    if (used < 0) {
      CloseFrame(c, used == kFrameTooBig ? kWsCloseTooBig : kWsCloseProtocol);
      return;
    }
    c->in.erase(0, static_cast<std::size_t>(used));
    switch (f.opcode) {
      case kWsPing: {
        WsFrame pong;
        pong.opcode = kWsPong;
        pong.payload = f.payload;
        Queue(c, QByteArray::fromStdString(WriteFrame(pong)));
        Flush(c);
        break;
      }
      case kWsPong:
        break;
      case kWsClose: {
        // Answered with the same code, then the connection ends.
        WsFrame bye;
        bye.opcode = kWsClose;
        bye.payload = f.payload.substr(0, 2);
        Queue(c, QByteArray::fromStdString(WriteFrame(bye)));
        c->closeAfter = true;
        Flush(c);
        return;
      }
      default: {
        // A viewer only listens; what it says is read and dropped, within the frame limit.
        if ((f.opcode == kWsContinuation) != c->inMessage) {
          CloseFrame(c, kWsCloseProtocol);
          return;
        }
        c->messageBytes = (f.opcode == kWsContinuation ? c->messageBytes : 0) + static_cast<long long>(f.payload.size());
        if (c->messageBytes > static_cast<long long>(kFrameMax)) {
          CloseFrame(c, kWsCloseTooBig);
          return;
        }
        c->inMessage = !f.fin;
      }
    }
  }
}

void BoardNet::CloseFrame(Conn* c, int code) {
  WsFrame bye;
  bye.opcode = kWsClose;
  bye.payload = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  c->in.clear();
  Queue(c, QByteArray::fromStdString(WriteFrame(bye)));
  c->closeAfter = true;
  Flush(c);
}

void BoardNet::Reply(Conn* c, int status, const QByteArray& type, const QByteArray& body, bool keepAlive,
                     const QByteArray& extra) {
  if (c->unsent > 0 && c->unsent + body.size() > options_.maxUnsentBytes) {
    // Asking again and again without reading the answers.
    Close(c);
    return;
  }
  QByteArray head;
  head.reserve(512);
  head += "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\nContent-Type: " + type +
          "\r\nContent-Length: " + QByteArray::number(body.size()) +
          "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
          "Referrer-Policy: no-referrer\r\nContent-Security-Policy: " +
          kCsp + "\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n" + extra + "\r\n";
  Queue(c, head);
  if (!body.isEmpty()) Queue(c, body);
  if (!keepAlive) c->closeAfter = true;
  c->since = NowMs();
  Flush(c);
}

void BoardNet::Refuse(Conn* c, int status, const QByteArray& text) {
  c->in.clear();
  Reply(c, status, kText, text, false);
}

void BoardNet::Queue(Conn* c, const QByteArray& bytes) {
  if (c->out.empty()) c->progress = NowMs();
  c->out.push_back(bytes);
  c->unsent += bytes.size();
}

void BoardNet::Flush(Conn* c) {
  while (!c->closed && !c->out.empty() && !c->handshaking) {
    long w = 0;
    if (c->ssl != nullptr) {
      // One record per piece; OpenSSL may take a part of it.
      const QByteArray& piece = c->out.front();
      ERR_clear_error();
      errno = 0;
      const int n = SSL_write(c->ssl, piece.constData() + c->outOffset, static_cast<int>(piece.size() - c->outOffset));
      if (n > 0) {
        c->tlsWantsWrite = false;
        w = n;
      } else {
        const long r = TlsWait(c, n);
        if (r == -1) break;
        Close(c, c->state == Conn::kViewer ? "오류" : "");
        return;
      }
    } else {
      iovec iov[16];
      int n = 0;
      for (std::size_t i = 0; i < c->out.size() && n < 16; ++i, ++n) {
        const qsizetype skip = i == 0 ? c->outOffset : 0;
        iov[n].iov_base = const_cast<char*>(c->out[i].constData() + skip);
        iov[n].iov_len = static_cast<std::size_t>(c->out[i].size() - skip);
      }
      msghdr m{};
      m.msg_iov = iov;
      m.msg_iovlen = static_cast<std::size_t>(n);
      const ssize_t sent = sendmsg(c->fd, &m, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        Close(c, c->state == Conn::kViewer ? "오류" : "");
        return;
      }
      w = sent;
    }
    c->progress = NowMs();
    c->unsent -= w;
    qsizetype left = w;
    while (left > 0) {
      const qsizetype rest = c->out.front().size() - c->outOffset;
      if (left < rest) {
        c->outOffset += left;
        break;
      }
      left -= rest;
      c->out.pop_front();
      c->outOffset = 0;
    }
  }
  if (c->closed) return;
  if (c->out.empty() && c->closeAfter && c->state != Conn::kLinger) {
    if (c->state == Conn::kViewer) {
      --viewers_;
      if (hooks_.viewers) hooks_.viewers(viewers_);
    }
    if (c->peerDone) {
      Close(c);
      return;
    }
    if (c->ssl != nullptr && !c->handshaking) {
      ERR_clear_error();
      SSL_shutdown(c->ssl);  // close_notify; its answer is not waited for
      ERR_clear_error();
    }
    shutdown(c->fd, SHUT_WR);
    c->state = Conn::kLinger;
    c->lingerUntil = NowMs() + kLingerMs;
  }
  Watch(c);
}

void BoardNet::Close(Conn* c, const std::string& why) {
  if (c->closed) return;
  if (c->state == Conn::kViewer) {
    if (!why.empty()) Refused("웹 상황판: " + c->peer + " 화면 연결 끊음 (" + why + ")");
    --viewers_;
    if (hooks_.viewers) hooks_.viewers(viewers_);
  } else if (c->state == Conn::kViewerWait) {
    --viewersWaiting_;
  }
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
}

void BoardNet::Sweep() {
  const long long now = NowMs();
  lastSweep_ = now;
  if (!listening_ && now >= resumeAt_) SetListening(true);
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
        if (stalled) Close(c, "읽지 않음, 보내지 못한 " + std::to_string(c->unsent) + "바이트");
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
