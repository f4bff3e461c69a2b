// A scripted server peer for the session tests: it listens on loopback, accepts the session's
// connection and reads and writes raw messages, so each test decides every byte the session sees.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "libRPC.h"

namespace rpctest {

class Peer {
 public:
  Peer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listen_, 4);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Peer() {
    CloseClient();
    if (listen_ >= 0) close(listen_);
  }
  int port() const { return port_; }

  bool Accept(int timeoutMs = 5000) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    CloseClient();
    client_ = accept(listen_, nullptr, nullptr);
    return client_ >= 0;
  }
  void CloseClient() {
    if (client_ >= 0) close(client_);
    client_ = -1;
  }
  void StopListening() {
    close(listen_);
    listen_ = -1;
  }

  // One whole message (header and body), or empty after the time-out or a close.
  std::vector<char> Read(int timeoutMs = 5000) {
    std::vector<char> msg(24);
    if (!ReadExactly(msg.data(), 24, timeoutMs)) return {};
    unsigned body = (static_cast<unsigned char>(msg[20]) << 24) | (static_cast<unsigned char>(msg[21]) << 16) |
                    (static_cast<unsigned char>(msg[22]) << 8) | static_cast<unsigned char>(msg[23]);
    msg.resize(24 + body);
    if (body > 0 && !ReadExactly(msg.data() + 24, static_cast<int>(body), timeoutMs)) return {};
    return msg;
  }
  // Reads messages until one of the given class arrives (heartbeats are skipped).
  std::vector<char> ReadClass(char cClass, int timeoutMs = 5000) {
    while (true) {
      std::vector<char> msg = Read(timeoutMs);
      if (msg.empty() || msg[10] == cClass) return msg;
    }
  }
  void Send(const char* data, size_t n) { send(client_, data, n, MSG_NOSIGNAL); }
  void Send(const std::vector<char>& bytes) { Send(bytes.data(), bytes.size()); }
  // One byte of out-of-band data, which the session reads as an exceptional condition.
  void SendUrgent(char c) { send(client_, &c, 1, MSG_OOB | MSG_NOSIGNAL); }
  // Sends a packed message and frees it. The length is read through a pointer because the
  // packer that fills it is evaluated in the same call.
  void SendPacked(char* lpMessage, const int* pnLength) {
    Send(lpMessage, static_cast<size_t>(*pnLength));
    std::free(lpMessage);
  }

 private:
  bool ReadExactly(char* p, int n, int timeoutMs) {
    while (n > 0) {
      pollfd pfd{client_, POLLIN, 0};
      if (poll(&pfd, 1, timeoutMs) != 1) return false;
      ssize_t got = recv(client_, p, static_cast<size_t>(n), 0);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<int>(got);
    }
    return true;
  }

  int listen_ = -1;
  int client_ = -1;
  int port_ = 0;
};

// The transaction id of a received message.
inline int TransactionOf(const std::vector<char>& msg) {
  return static_cast<int>((static_cast<unsigned char>(msg[12]) << 24) | (static_cast<unsigned char>(msg[13]) << 16) |
                          (static_cast<unsigned char>(msg[14]) << 8) | static_cast<unsigned char>(msg[15]));
}

}  // namespace rpctest
