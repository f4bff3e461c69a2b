// What the round-trip benches share: a loopback server that answers each message with a reply
// prepared in advance, the raw TCP ping-pong that gives the floor, and the timing and
// reporting helpers.
//
// The server is the same code for every client: it reads one whole message, picks the reply
// registered for the message's name (or the default one), patches the transaction id in and
// sends it, so a figure and its floor differ only on the client side. Heartbeats get no
// answer. It runs either as a thread of the bench (Where::kThread) or in a child process
// forked from the bench (Where::kProcess), as a real server runs apart from its clients: the
// same bytes and the same answering code, but every round trip then crosses two processes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_listener.h"

namespace benchrt {

using Clock = std::chrono::steady_clock;

inline bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// A packed message from libRPC's packers (malloc'ed) as bytes of our own.
inline std::vector<char> Packed(char* lpMessage, const int* pnLength) {
  std::vector<char> bytes(lpMessage, lpMessage + *pnLength);
  std::free(lpMessage);
  return bytes;
}

// Where a server runs, and how the benches name it in their output.
enum class Where { kThread, kProcess };

inline const char* Describe(Where where) {
  return where == Where::kThread ? "server in the bench's process (a thread)"
                                 : "server in a separate process (forked, as a real server runs)";
}

class EchoServer {
 public:
  // `reply` answers every message whose name has no reply of its own in `byName`.
  explicit EchoServer(std::vector<char> reply, std::map<std::string, std::vector<char>> byName = {},
                      Where where = Where::kThread)
      : reply_(std::move(reply)), byName_(std::move(byName)), listener_(AF_INET, 4) {
    if (where == Where::kThread) {
      thread_ = std::thread([this] { Serve(); });
      return;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    child_ = fork();
    if (child_ < 0) {
      std::perror("fork");
      std::exit(1);
    }
    if (child_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a bench that failed
      Serve();
      _exit(0);
    }
  }
  ~EchoServer() {
    listener_.Shutdown();
    if (thread_.joinable()) thread_.join();
    listener_.Close();
    if (child_ > 0) {  // it may still be serving a connection its client has not closed
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  int port() const { return listener_.Port(); }

 private:
  std::vector<char>& ReplyFor(const std::vector<char>& msg) {
    if (byName_.empty() || msg.size() < 26) return reply_;
    const size_t n = static_cast<unsigned char>(msg[24]) << 8 | static_cast<unsigned char>(msg[25]);
    if (26 + n > msg.size()) return reply_;
    auto it = byName_.find(std::string(msg.data() + 26, n));
    return it != byName_.end() ? it->second : reply_;
  }

  void Serve() {
    while (true) {
      int fd = listener_.Accept(-1);
      if (fd < 0) return;
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::vector<char> msg(24);
      while (ReadAll(fd, msg.data(), 24)) {
        unsigned body = ntohl(*reinterpret_cast<const uint32_t*>(msg.data() + 20));
        msg.resize(24 + body);
        if (body > 0 && !ReadAll(fd, msg.data() + 24, body)) break;
        if (msg[10] == 'H') continue;
        std::vector<char>& reply = ReplyFor(msg);
        std::memcpy(reply.data() + 12, msg.data() + 12, 4);
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        msg.resize(24);
      }
      close(fd);
    }
  }

  std::vector<char> reply_;
  std::map<std::string, std::vector<char>> byName_;
  testnet::LoopbackListener listener_;
  std::thread thread_;
  pid_t child_ = -1;
};

struct Figures {
  double median_us;
  double p99_us;
  double calls_per_s;
};

inline Figures Summarise(std::vector<double> us, double total_s) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100], static_cast<double>(us.size()) / total_s};
}

// `calls` timed calls of call(), which answers false on failure (the bench then stops).
template <typename Call>
Figures Measure(int calls, Call call) {
  std::vector<double> us;
  us.reserve(static_cast<size_t>(calls));
  Clock::time_point start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    Clock::time_point t0 = Clock::now();
    if (!call()) {
      std::fprintf(stderr, "call %d failed\n", i);
      std::exit(1);
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return Summarise(std::move(us), std::chrono::duration<double>(Clock::now() - start).count());
}

// The floor: `request` sent and `reply.size()` bytes read back over a plain socket, against
// a server of its own that answers with `reply`.
inline Figures RawRound(const std::vector<char>& request, const std::vector<char>& reply, int calls,
                        Where where = Where::kThread) {
  EchoServer server(reply, {}, where);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::exit(1);
  std::vector<char> got(reply.size());
  Figures f = Measure(calls, [&] {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return false;
    return ReadAll(fd, got.data(), got.size());
  });
  close(fd);
  return f;
}

// CALLS and ROUNDS from the command line, each a positive count (defaults 10000 and 9).
// --help prints `usage` and ends the program; anything else that is not such a count prints it
// to standard error and ends it with 2.
inline void CountsFromArgs(int argc, char** argv, const char* usage, int* calls, int* rounds) {
  *calls = 10000;
  *rounds = 9;
  int* counts[] = {calls, rounds};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    char* end = nullptr;
    const long value = std::strtol(argv[i], &end, 10);
    if (i > 2 || end == argv[i] || *end != '\0' || value <= 0 || value > 100000000) {
      std::fputs(usage, stderr);
      std::exit(2);
    }
    *counts[i - 1] = static_cast<int>(value);
  }
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One client's figures over the rounds of a run: each round's median, p99 and rate.
struct Series {
  std::vector<double> median_us, p99_us, calls_per_s;
  void Add(const Figures& f) {
    median_us.push_back(f.median_us);
    p99_us.push_back(f.p99_us);
    calls_per_s.push_back(f.calls_per_s);
  }
  // "label   median ... p99 ... calls/s": the medians over the rounds.
  void Print(const char* label) const {
    std::printf("    %-24s median %7.1f us   p99 %7.1f us   %9.0f calls/s\n", label, Median(median_us),
                Median(p99_us), Median(calls_per_s));
  }
};

// The ratio of two clients measured in the same rounds, taken round by round (a round measures
// both back to back, so a change of the machine's pace between rounds cancels out): the median
// of the rounds' ratios of their medians and of their p99s, and the lowest and highest ratio of
// the medians in a single round, so the spread the machine gave shows; then the goal set for
// the median ratio.
inline void PrintRatio(const char* label, const Series& a, const Series& floor, double goal) {
  std::vector<double> medians, p99s;
  for (size_t i = 0; i < a.median_us.size() && i < floor.median_us.size(); ++i) {
    medians.push_back(a.median_us[i] / floor.median_us[i]);
    p99s.push_back(a.p99_us[i] / floor.p99_us[i]);
  }
  auto [lowest, highest] = std::minmax_element(medians.begin(), medians.end());
  std::printf("    %-24s %.2fx median, %.2fx p99   (single rounds %.2fx to %.2fx; goal <= %.1fx)\n", label,
              Median(medians), Median(p99s), *lowest, *highest, goal);
}

}  // namespace benchrt
