// A listening TCP socket on loopback at a port the kernel picks, for whatever plays a server
// in the tests, the benches and the fuzz targets (a scripted peer, an echo server, a
// channel-status server), and a bound port that refuses connections. Header only; the owner
// of the object owns the socket, which closes with it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testnet {

class LoopbackListener {
 public:
  // On 127.0.0.1 (AF_INET) or ::1 (AF_INET6).
  explicit LoopbackListener(int family = AF_INET, int backlog = 8) : family_(family) {
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET) {
      auto* sin = reinterpret_cast<sockaddr_in*>(&address);
      sin->sin_family = AF_INET;
      sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *sin;
    } else {
      auto* sin6 = reinterpret_cast<sockaddr_in6*>(&address);
      sin6->sin6_family = AF_INET6;
      sin6->sin6_addr = in6addr_loopback;
      length = sizeof *sin6;
    }
    bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    listen(fd_, backlog);
    length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  ~LoopbackListener() { Close(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  int Fd() const { return fd_; }
  const char* Host() const { return family_ == AF_INET ? "127.0.0.1" : "::1"; }

  // The next connection, waiting at most `ms` (-1: as long as it takes); -1 when none came or
  // the listener was shut down meanwhile.
  int Accept(int ms = 5000) const {
    if (fd_ < 0) return -1;
    if (ms >= 0) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) != 1) return -1;
    }
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // Wakes an Accept waiting in another thread, which then answers -1; the socket stays open
  // until Close, so its number is not reused under that thread.
  void Shutdown() const {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  }
  // Refuses connections from now on.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int family_;
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that is bound but not listening: connects to it are refused, and no one
// else can take it while the object lives.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    socklen_t length = sizeof sin;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &length);
    port_ = ntohs(sin.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }
  // Its socket, for a test that makes the port listen later (a server that comes up late).
  int Fd() const { return fd_; }

 private:
  int fd_;
  int port_;
};

}  // namespace testnet
