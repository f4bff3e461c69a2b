// Floods against the web board's server alone, for the figures its limits promise: the server
// runs in a child process of its own (a state of about 120 kB, a change every 250 ms, the state
// changed every second, as a busy console gives them), and this process attacks it on loopback
// while a probe with the token and, where it matters, a viewer that reads are watched.
//
//   board_flood ATTACK SECONDS
// ATTACK:
//   ping      20 viewers (10 with lean=1, 10 without) sending pings and never reading, each
//             connecting again when dropped: the server's resident memory before, at its
//             highest during and 3 s after the flood. Goal: both within 16 MiB of the start.
//   tls       the server with a certificate; bare connections (nothing sent, reset after a
//             while) from 250 loopback addresses as fast as FLOOD_THREADS (default 1) make
//             them, each holding its last 200 to 400, while a TLS probe whose server flights
//             reach it 30 ms late, as across a network, connects every 100 ms. Goal: no probe
//             reset or failed. (With more threads than cores the kernel's accept queue drops
//             the probe's SYN before the board sees it: a figure of the machine, not of it.)
//             FLOOD_THREADS 0: the probe alone, the floor of its figures.
//   pipeline  200 connections pipelining GET /x with the token and never reading (connecting
//             again when closed), while a plain probe asks every 100 ms and a lean viewer
//             reads. Goal: probe p99 under 200 ms.
//   keepalive 100 kept-alive connections from one address (a proxy's pool) asking /state in
//             turn. Goal: no connection closed or reset by the board.
// Loopback only (127.0.0.1 and, for the tls flood, 127.0.1.1 to 127.0.1.250); every loop ends
// with SECONDS.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/board_http.h"
#include "web/board_wire.h"

namespace {

const char kToken[] = "flood-bench-token-0123456789";
using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::atomic<bool> g_stop{false};
int g_port = 0;

// ---- The server, in the child process.

QByteArray State(int seq) {
  QByteArray s = R"({"type":"full","seq":)" + QByteArray::number(seq) + R"(,"cti":{"tiles":[)";
  for (int i = 0; i < 1000; ++i) {
    s += R"({"no":)" + QByteArray::number(i) +
         R"(,"state":3,"seconds":65,"stateText":"상담원 통화중","info":"1001 / 3105","lines":[[],[["  ",0],["001",1]]]},)";
  }
  s.chop(1);
  return s + "]}}";
}

[[noreturn]] void Serve(int portPipe, const std::string& cert, const std::string& key) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  static int argc = 1;
  static char arg0[] = "board_flood_server";
  static char* argv[] = {arg0, nullptr};
  QCoreApplication app(argc, argv);
  int seq = 1;
  vantrik::BoardServerOptions o;
  o.token = kToken;
  o.certFile = cert;
  o.keyFile = key;
  o.fullState = [&seq] { return State(seq); };
  vantrik::BoardServerImpl server(o);
  std::string error;
  if (server.Start(&error) != vantrik::kBoardStarted) {
    std::fprintf(stderr, "board_flood: the server did not start: %s\n", error.c_str());
    _exit(1);
  }
  const int port = server.Port();
  [[maybe_unused]] const ssize_t w = write(portPipe, &port, sizeof port);
  close(portPipe);
  QTimer change;
  QObject::connect(&change, &QTimer::timeout, [&] {
    ++seq;
    server.Broadcast(R"({"type":"delta","seq":)" + QByteArray::number(seq) + R"(,"changed":0,"pad":")" +
                     QByteArray(900, 'x') + "\"}");
    if (seq % 4 == 0) server.StateChanged();
  });
  change.start(250);
  app.exec();
  _exit(0);
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// ---- The clients.

int Connect(const char* from = nullptr, int rcvbuf = 0, bool nonblocking = false) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  if (from != nullptr) {
    sockaddr_in src{};
    src.sin_family = AF_INET;
    inet_pton(AF_INET, from, &src.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(g_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void Reset(int fd) {
  const linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd);
}

const std::string kUpgrade =
    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n\r\n";
std::string ViewerRequest(bool lean) {
  return std::string("GET /ws?token=") + kToken + (lean ? "&lean=1" : "") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kUpgrade;
}
const std::string kStateRequest = std::string("GET /state?token=") + kToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct Latencies {
  std::mutex mutex;
  std::vector<double> ms;
  int failed = 0;
  void Add(double v) {
    std::lock_guard<std::mutex> lock(mutex);
    ms.push_back(v);
  }
  void Fail() {
    std::lock_guard<std::mutex> lock(mutex);
    ++failed;
  }
  void Print(const char* what) {
    std::sort(ms.begin(), ms.end());
    const auto at = [this](double p) { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(p * static_cast<double>(ms.size() - 1))]; };
    std::printf("%s: %zu answered, %d failed; median %.1f ms, p99 %.1f ms, max %.1f ms\n", what, ms.size(), failed, at(0.5),
                at(0.99), ms.empty() ? 0.0 : ms.back());
  }
};

// Reads on `fd` until the server closes it or 5 s; false on a reset or an error.
bool ReadToEnd(int fd, std::string* got) {
  const auto t = Clock::now();
  while (MsSince(t) < 5000) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return false;
    got->append(buf, static_cast<std::size_t>(n));
  }
  return false;
}

bool WholeStateAnswer(const std::string& got) {
  return got.compare(0, 15, "HTTP/1.1 200 OK") == 0 && got.size() > 100000 && got.back() == '}';
}

// A new connection every 100 ms asking /state once.
void PlainProbe(Latencies* out) {
  const std::string request = std::string("GET /state?token=") + kToken +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  while (!g_stop) {
    const auto t = Clock::now();
    const int fd = Connect();
    std::string got;
    const bool ok = fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                    ReadToEnd(fd, &got) && WholeStateAnswer(got);
    if (fd >= 0) close(fd);
    if (ok) {
      out->Add(MsSince(t));
    } else {
      out->Fail();
    }
    const double spent = MsSince(t);
    if (spent < 100) Sleep(static_cast<int>(100 - spent));
  }
}

// A screen across a network: each of the server's flights reaches it kRttMs later. On loopback
// a handshake takes a fraction of a millisecond, during which hardly a connection arrives.
constexpr int kRttMs = 30;

bool Handshake(SSL* ssl, int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool ok = false;
  for (;;) {
    errno = 0;
    const int r = SSL_connect(ssl);
    if (r == 1) {
      ok = true;
      break;
    }
    const int e = SSL_get_error(ssl, r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
    pollfd p{fd, static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    if (poll(&p, 1, 5000) <= 0) break;
    if (e == SSL_ERROR_WANT_READ) Sleep(kRttMs);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return ok;
}

void TlsProbe(Latencies* out, std::vector<std::string>* failures) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  const std::string request = std::string("GET /state?token=") + kToken +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  while (!g_stop) {
    const auto t = Clock::now();
    const int fd = Connect();
    std::string got, why;
    if (fd < 0) {
      why = "connect";
    } else {
      timeval tv{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      if (!Handshake(ssl, fd)) {
        why = std::string("handshake: ") + std::strerror(errno);
      } else {
        SSL_write(ssl, request.data(), static_cast<int>(request.size()));
        char buf[65536];
        int n;
        errno = 0;
        while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
        const int e = SSL_get_error(ssl, n);
        if (e != SSL_ERROR_ZERO_RETURN && !(e == SSL_ERROR_SYSCALL && errno == 0)) {
          why = "read: " + std::string(errno != 0 ? std::strerror(errno) : "TLS error " + std::to_string(e)) + " after " +
                std::to_string(got.size()) + " bytes";
        }
        if (why.empty() && !WholeStateAnswer(got)) why = "incomplete answer";
      }
      SSL_free(ssl);
      ERR_clear_error();
      close(fd);
    }
    if (why.empty()) {
      out->Add(MsSince(t));
    } else {
      out->Fail();
      if (failures->size() < 5) failures->push_back(why);
    }
    const double spent = MsSince(t);
    if (spent < 100) Sleep(static_cast<int>(100 - spent));
  }
  SSL_CTX_free(ctx);
}

// A viewer that reads: the longest wait between two of its messages.
void ReadingViewer(double* longestGapMs, long long* messages) {
  const int fd = Connect();
  const std::string request = ViewerRequest(true);
  if (fd < 0 || send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return;
  std::string in;
  bool upgraded = false;
  auto last = Clock::now();
  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[65536];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    if (!upgraded) {
      const std::size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      in.erase(0, end + 4);
      upgraded = true;
      last = Clock::now();
    }
    for (;;) {
      vantrik::WsFrame f;
      const long used = vantrik::ReadFrame(in, 16 << 20, false, &f);
      if (used <= 0) break;
      in.erase(0, static_cast<std::size_t>(used));
      *longestGapMs = std::max(*longestGapMs, MsSince(last));
      last = Clock::now();
      ++*messages;
    }
  }
  close(fd);
}

// ---- The attacks.

std::atomic<long long> g_connects{0}, g_dropped{0};

void PingFlooder(bool lean) {
  vantrik::WsFrame ping;
  ping.opcode = vantrik::kWsPing;
  ping.masked = true;
  ping.mask = 0x5A5A1234;
  ping.payload.assign(125, 'p');
  std::string burst;
  for (int i = 0; i < 128; ++i) burst += vantrik::WriteFrame(ping);
  while (!g_stop) {
    const int fd = Connect(nullptr, 4096);
    if (fd < 0) {
      Sleep(10);
      continue;
    }
    ++g_connects;
    timeval tv{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const std::string request = ViewerRequest(lean);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    Sleep(50);  // the full state follows the handshake; neither is read
    for (;;) {
      if (g_stop) break;
      const ssize_t n = send(fd, burst.data(), burst.size(), MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        ++g_dropped;
        break;
      }
    }
    close(fd);
  }
}

void BareFlood(int thread) {
  std::vector<int> held;
  held.reserve(512);
  int next = 0;
  while (!g_stop) {
    const std::string from = "127.0.1." + std::to_string(1 + (thread * 63 + next++) % 250);
    const int fd = Connect(from.c_str(), 0, true);
    if (fd >= 0) {
      ++g_connects;
      held.push_back(fd);
    }
    if (held.size() >= 400) {
      // The oldest go with a reset: no TIME_WAIT on this side to run out of ports.
      for (std::size_t i = 0; i < 200; ++i) Reset(held[i]);
      held.erase(held.begin(), held.begin() + 200);
    }
  }
  for (const int fd : held) Reset(fd);
}

// The cheapest answers to ask for, so that each byte sent costs the board the most: a 404
// with the token is a few hundred bytes made at once.
void UnreadPipeliner(int n) {
  const std::string request = std::string("GET /x?token=") + kToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::string batch;
  for (int i = 0; i < 64; ++i) batch += request;
  std::vector<int> fds(static_cast<std::size_t>(n), -1);
  while (!g_stop) {
    for (int& fd : fds) {
      if (g_stop) break;
      if (fd < 0) {
        fd = Connect(nullptr, 4096);
        if (fd < 0) continue;
        ++g_connects;
      }
      // As many requests as the kernel takes now, the first at once; the answers are never
      // read, so a connection the board ended shows only as a send that fails.
      if (send(fd, batch.data(), batch.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN &&
          errno != EWOULDBLOCK) {
        ++g_dropped;
        close(fd);
        fd = -1;
      }
    }
    Sleep(20);
  }
  for (const int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// Each of `n` connections asks /state in turn and reads its answer, as a proxy's pool does: a
// connection is opened when it is first needed and asks at once. How many the board ended.
void KeepAlivePool(int n, long long* answers, long long* ended) {
  std::vector<int> fds(static_cast<std::size_t>(n), -1);
  while (!g_stop) {
    for (int& fd : fds) {
      if (g_stop) break;
      if (fd < 0) fd = Connect();
      std::string got;
      bool ok = send(fd, kStateRequest.data(), kStateRequest.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(kStateRequest.size());
      // One answer: its head, then Content-Length bytes.
      const auto t = Clock::now();
      while (ok && MsSince(t) < 5000) {
        const std::size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos) {
          const std::size_t cl = got.find("Content-Length: ");
          if (cl != std::string::npos && got.size() >= end + 4 + std::stoul(got.substr(cl + 16))) break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[65536];
        const ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r <= 0) ok = false;
        else got.append(buf, static_cast<std::size_t>(r));
      }
      if (ok && got.compare(0, 15, "HTTP/1.1 200 OK") == 0) {
        ++*answers;
      } else {
        ++*ended;
        close(fd);
        fd = -1;
      }
    }
  }
  for (const int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

bool WritePem(const std::string& path, int (*write)(FILE*, void*), void* what) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = write(f, what) == 1;
  std::fclose(f);
  return ok;
}

bool MakeCertificate(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) return false;
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  const bool ok =
      WritePem(certPath, [](FILE* f, void* c) { return PEM_write_X509(f, static_cast<X509*>(c)); }, cert) &&
      WritePem(keyPath, [](FILE* f, void* k) {
        return PEM_write_PrivateKey(f, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
      }, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: board_flood ping|tls|pipeline|keepalive SECONDS [FLOOD_THREADS]\n");
    return 2;
  }
  const std::string attack = argv[1];
  const int seconds = std::atoi(argv[2]);
  const int flooders = argc > 3 ? std::max(0, std::atoi(argv[3])) : 1;
  signal(SIGPIPE, SIG_IGN);
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &rl);

  std::string cert, key;
  char dir[] = "/tmp/board_flood.XXXXXX";
  if (attack == "tls") {
    if (mkdtemp(dir) == nullptr) return 1;
    cert = std::string(dir) + "/board.crt";
    key = std::string(dir) + "/board.key";
    if (!MakeCertificate(cert, key)) {
      std::fprintf(stderr, "board_flood: no certificate\n");
      return 1;
    }
  }
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return 1;
  const pid_t server = fork();
  if (server == 0) {
    close(pipeFds[0]);
    Serve(pipeFds[1], cert, key);
  }
  close(pipeFds[1]);
  if (read(pipeFds[0], &g_port, sizeof g_port) != sizeof g_port) {
    std::fprintf(stderr, "board_flood: the server did not start\n");
    return 1;
  }
  std::fprintf(stderr, "board_flood: the server (pid %d) listens on 127.0.0.1:%d\n", static_cast<int>(server), g_port);
  Sleep(500);
  // The server's start: one viewer and one /state answered, as on a console in use.
  {
    Latencies warm;
    g_stop = false;
    std::thread probe(PlainProbe, &warm);
    double gap = 0;
    long long messages = 0;
    std::thread viewer(ReadingViewer, &gap, &messages);
    if (attack == "tls") g_stop = true;  // neither speaks TLS
    Sleep(1000);
    g_stop = true;
    probe.join();
    viewer.join();
    g_stop = false;
  }
  const long rss0 = RssKb(server);
  std::vector<std::thread> threads;
  Latencies probe;
  std::vector<std::string> tlsFailures;
  double gap = 0;
  long long messages = 0, answers = 0, ended = 0;
  long rssMost = rss0;
  if (attack == "ping") {
    for (int i = 0; i < 20; ++i) threads.emplace_back(PingFlooder, i % 2 == 0);
  } else if (attack == "tls") {
    for (int i = 0; i < flooders; ++i) threads.emplace_back(BareFlood, i);
    threads.emplace_back(TlsProbe, &probe, &tlsFailures);
  } else if (attack == "pipeline") {
    threads.emplace_back(UnreadPipeliner, 200);
    Sleep(1000);  // the attack under way before the probe starts
    threads.emplace_back(PlainProbe, &probe);
    threads.emplace_back(ReadingViewer, &gap, &messages);
  } else if (attack == "keepalive") {
    threads.emplace_back(KeepAlivePool, 100, &answers, &ended);
  } else {
    std::fprintf(stderr, "board_flood: no attack %s\n", attack.c_str());
    kill(server, SIGKILL);
    return 2;
  }
  const auto t0 = Clock::now();
  while (MsSince(t0) < seconds * 1000.0) {
    Sleep(100);
    rssMost = std::max(rssMost, RssKb(server));
  }
  g_stop = true;
  for (auto& t : threads) t.join();
  Sleep(3000);  // the server notices the ends and gives back what they held
  const long rssAfter = RssKb(server);
  std::printf("attack %s for %d s: %lld connections, %lld ended by the board\n", attack.c_str(), seconds, g_connects.load(),
              g_dropped.load());
  std::printf("server rss: %.1f MiB at the start, %.1f MiB at most during (+%.1f), %.1f MiB 3 s after (+%.1f)\n",
              rss0 / 1024.0, rssMost / 1024.0, (rssMost - rss0) / 1024.0, rssAfter / 1024.0, (rssAfter - rss0) / 1024.0);
  if (attack == "ping") std::printf("goal: growth during and after within 16 MiB\n");
  if (attack == "tls") {
    probe.Print("tls probe (new connection, handshake, GET /state)");
    for (const std::string& why : tlsFailures) std::printf("  failed: %s\n", why.c_str());
    std::printf("goal: no tls probe failed\n");
  }
  if (attack == "pipeline") {
    probe.Print("probe (new connection, GET /state)");
    std::printf("reading viewer: %lld messages, longest wait %.0f ms (a change every 250 ms)\n", messages, gap);
    std::printf("goal: probe p99 under 200 ms\n");
  }
  if (attack == "keepalive") {
    std::printf("keep-alive pool of 100 from 127.0.0.1: %lld answers, %lld connections ended by the board\n", answers, ended);
    std::printf("goal: none ended\n");
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  if (attack == "tls") {
    unlink(cert.c_str());
    unlink(key.c_str());
    rmdir(dir);
  }
  return 0;
}
