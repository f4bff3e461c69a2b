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
#include "loopback_listener.h"

namespace rpctest {

class Peer {
 public:
  Peer() : listener_(AF_INET, 4) {}
  ~Peer() { CloseClient(); }
  int port() const { return listener_.Port(); }

  bool Accept(int timeoutMs = 5000) {
    const int fd = listener_.Accept(timeoutMs);
    if (fd < 0) return false;
    CloseClient();
    client_ = fd;
    return true;
  }
  void CloseClient() {
    if (client_ >= 0) close(client_);
    client_ = -1;
  }
  void StopListening() { listener_.Close(); }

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

  testnet::LoopbackListener listener_;
  int client_ = -1;
};

// The transaction id of a received message.
inline int TransactionOf(const std::vector<char>& msg) {
  return static_cast<int>((static_cast<unsigned char>(msg[12]) << 24) | (static_cast<unsigned char>(msg[13]) << 16) |
                          (static_cast<unsigned char>(msg[14]) << 8) | static_cast<unsigned char>(msg[15]));
}

}  // namespace rpctest
