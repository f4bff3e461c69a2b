// The channel-status server of the simulator: one listening port per channel kind (CTI, IVR),
// one short connection per poll. Each connection gets a thread of its own, so a connection
// held open by the no-reply, stall or trickle fault never delays the other port or the next
// poll.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_model.h"
#include "chanstat_reply.h"

namespace chanstat {

struct Endpoint {
  std::string name;     // "cti", "ivr": for messages
  std::string request;  // the request this port answers
  int port = 0;         // 0: any free port (see Server::Port)
  int channels = 0;
  ChannelKind kind = ChannelKind::kCti;
  Fault fault = Fault::kNone;
};

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint64_t seed = 1;
  int meanHoldSec = 20;
  int splitDelayMs = 200;    // pause between the two sends of the split fault
  int holdMs = 30000;        // how long the no-reply and stall faults keep a silent connection
  int trickleDelayMs = 200;  // pause after each byte of the trickle fault
  int silentEverySec = 0;    // > 0: both ports go silent once in every such period ...
  int silentForSec = 0;      // ... for its last silentForSec seconds (polls get no answer)
  int requestTimeoutMs = 5000;
  bool verbose = false;      // one line per exchange on stderr
  std::vector<Endpoint> endpoints;
};

// Whether a poll `sinceStartMs` after the start falls into a silent spell: the last `forSec`
// seconds of every `everySec`-second period. Never when either is 0.
bool SilentAt(std::int64_t sinceStartMs, int everySec, int forSec);

class Server {
 public:
  Server() = default;
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds every endpoint and starts serving. 0 on success; -1 with *error set otherwise
  // (nothing is left listening then).
  int Start(const ServerOptions& options, std::string* error);
  // The port endpoint i is bound to.
  int Port(size_t i) const;
  // Stops listening, ends held connections and waits for every connection thread.
  void Stop();

  // Exchanges answered (all faults included) since Start.
  int Served() const { return served_.load(); }

 private:
  struct Listener {
    Endpoint endpoint;
    int fd = -1;
    int port = 0;
    std::unique_ptr<ChannelModel> model;
    std::mutex modelLock;
    std::thread acceptor;
  };

  void AcceptLoop(Listener* l);
  void Serve(Listener* l, int fd);
  std::int64_t NowSeconds() const;
  bool WaitReadable(int fd, int timeoutMs) const;
  void HoldSilently(int fd) const;

  ServerOptions options_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> running_{false};
  std::atomic<int> served_{0};
  std::mutex activeLock_;
  std::condition_variable activeDone_;
  int active_ = 0;
  std::int64_t startMs_ = 0;
};

}  // namespace chanstat
