// A one-connection channel-status server on 127.0.0.1 for tests: it accepts one client,
// records the request bytes and runs the test's script on the connection.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "loopback_listener.h"

namespace vantrik {

class LoopbackServer {
 public:
  using Script = std::function<void(int fd)>;

  explicit LoopbackServer(Script script) : script_(std::move(script)), listener_(AF_INET, 4) {
    thread_ = std::thread([this] {
      int fd = listener_.Accept(-1);
      if (fd < 0) return;
      char buf[10];
      std::size_t got = 0;
      while (got < sizeof buf) {
        ssize_t n = recv(fd, buf + got, sizeof buf - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      request_.assign(buf, got);
      if (script_) script_(fd);
      close(fd);
    });
  }
  ~LoopbackServer() {
    listener_.Shutdown();
    thread_.join();
  }
  int port() const { return listener_.Port(); }
  // Valid once the client's exchange has ended.
  const std::string& request() const { return request_; }

  static void Send(int fd, const std::string& bytes) {
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Sends `bytes` one at a time, `everyMs` apart, calling `between` after each; stops early,
  // returning false, once the client has gone (a send to a closed peer fails soon after).
  static bool Trickle(int fd, const std::string& bytes, int everyMs,
                      const std::function<void()>& between = {}) {
    for (char c : bytes) {
      if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) return false;
      Sleep(everyMs);
      if (between) between();
    }
    return true;
  }
  static std::string Header(int length) {
    char h[16];
    std::snprintf(h, sizeof h, "00000%5d", length);
    return h;
  }

 private:
  Script script_;
  testnet::LoopbackListener listener_;
  std::string request_;
  std::thread thread_;
};

}  // namespace vantrik
