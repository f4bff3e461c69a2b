// What the serving-end tests share: a small interface script, a client session connected over
// loopback, and a raw socket for checks byte by byte.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "libRPC.h"
#include "rpc_wire.h"

namespace servertest {

// The server declares one event more than its clients, so that a client can be sent an event
// it does not know.
inline const char kServerScript[] =
    "interface T {\n"
    " properties:\n"
    "  string NAME = \"kim\";\n"
    "  int COUNT = 7;\n"
    "  string PLAIN;\n"
    " methods:\n"
    "  int Add(IN int a, IN int b, OUT int sum);\n"
    "  int Nothing(void);\n"
    " events:\n"
    "  void OnPing(IN string strText);\n"
    "  void OnServerOnly(void);\n"
    "}";
inline const char kClientScript[] =
    "interface T {\n"
    " properties:\n"
    "  string NAME = \"kim\";\n"
    "  int COUNT = 7;\n"
    "  string PLAIN;\n"
    " methods:\n"
    "  int Add(IN int a, IN int b, OUT int sum);\n"
    "  int Nothing(void);\n"
    " events:\n"
    "  void OnPing(IN string strText);\n"
    "}";

// A client session of libRPC, connected to 127.0.0.1:port.
class ClientSession {
 public:
  ClientSession(const char* lpScript, int nPort) {
    psFormat = libRPC_CreateIFFormat();
    nScriptResult = libRPC_SetScript(psFormat, lpScript);
    psSession = libRPC_CreateSession(psFormat);
    nConnectResult = libRPC_RemoteConnect(psSession, "127.0.0.1", nPort, 0, 2, 1500);
  }
  ~ClientSession() {
    if (nConnectResult == 1) libRPC_RemoteClose(psSession);
    libRPC_DestroySession(psSession);
    libRPC_DestroyIFFormat(psFormat);
  }
  // Pumps the dispatcher until pred() holds or a few seconds pass.
  template <typename Pred>
  bool PumpUntil(Pred pred) {
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      libRPC_DispatchEvent(psSession, -1, -1);
      usleep(1000);
    }
    return true;
  }

  IFFormat* psFormat = nullptr;
  IFSession* psSession = nullptr;
  int nScriptResult = 0;
  int nConnectResult = 0;
};

// A plain TCP connection to the server, for exact bytes.
class RawClient {
 public:
  explicit RawClient(int nPort) {
    nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sAddress{};
    sAddress.sin_family = AF_INET;
    sAddress.sin_port = htons(static_cast<uint16_t>(nPort));
    sAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bConnected = connect(nSocket, reinterpret_cast<sockaddr*>(&sAddress), sizeof sAddress) == 0;
  }
  ~RawClient() { close(nSocket); }
  void Send(const std::string& strBytes) const {
    ssize_t nIgnored = send(nSocket, strBytes.data(), strBytes.size(), MSG_NOSIGNAL);
    (void)nIgnored;
  }
  // Reads exactly n bytes within the time; fewer when the time passes or the peer closes.
  std::string Read(size_t n, int nTimeoutMs = 3000) const {
    std::string strOut;
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (strOut.size() < n) {
      auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now()).count();
      if (nLeft <= 0) break;
      pollfd sPoll{nSocket, POLLIN, 0};
      if (poll(&sPoll, 1, static_cast<int>(nLeft)) <= 0) break;
      char szChunk[4096];
      ssize_t nRead = recv(nSocket, szChunk, std::min(sizeof szChunk, n - strOut.size()), 0);
      if (nRead <= 0) break;
      strOut.append(szChunk, static_cast<size_t>(nRead));
    }
    return strOut;
  }
  // Reads one whole message (header and body).
  std::string ReadMessage(int nTimeoutMs = 3000) const {
    std::string strHeader = Read(rpc::kHeaderSize, nTimeoutMs);
    if (strHeader.size() < static_cast<size_t>(rpc::kHeaderSize)) return strHeader;
    int nBody = static_cast<int>(rpc::GetU32(strHeader.data() + 20));
    return strHeader + Read(static_cast<size_t>(nBody), nTimeoutMs);
  }
  // True when the server has closed the connection within the time.
  bool ClosedByPeer(int nTimeoutMs = 3000) const {
    pollfd sPoll{nSocket, POLLIN, 0};
    if (poll(&sPoll, 1, nTimeoutMs) <= 0) return false;
    char c;
    return recv(nSocket, &c, 1, MSG_DONTWAIT) == 0;
  }

  int nSocket = -1;
  bool bConnected = false;
};

inline std::string Packed(char* lpBuffer, int nLength) {
  std::string strOut(lpBuffer, static_cast<size_t>(nLength));
  free(lpBuffer);
  return strOut;
}

}  // namespace servertest
