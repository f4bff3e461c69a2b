// The client session's receive path: the input is what a server sends on a fresh connection
// (then it closes its sending side). Headers, body bounds, replies to a pending call, events
// and their acknowledgements and the loss of the connection are all reached; nothing may
// crash, leak or read outside what was received.
//
// Byte 0 chooses whether a call is waiting for its reply (bit 0) and how many dispatcher
// rounds run before it (bits 1-3); the rest is the server's stream.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "itxcti_script.h"
#include "libRPC.h"
#include "liblog.h"
#include "loopback_listener.h"

namespace {

IFFormat* g_format = nullptr;
testnet::LoopbackListener* g_listener = nullptr;

int OnEvent(IFSession*, const char*, Params* psParams) {
  for (int i = 0; i < psParams->nCount; ++i) libRPC_GetDataString(&psParams->psParamList[i].sData, nullptr, nullptr);
  return 1;
}
int OnSocket(IFSession*, void*, void*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  liblog::SetLogFlags(0);
  liblog::SetLogPath("/nonexistent-fuzz-log");  // connection lines are not the point here
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  g_listener = new testnet::LoopbackListener(AF_INET, 16);
  g_format = libRPC_CreateIFFormat();
  libRPC_SetScript(g_format, kItxctiScript);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  IFSession* session = libRPC_CreateSession(g_format);
  libRPC_SetSocketHandler(session, OnSocket, OnSocket);
  libRPC_SetEventHandler(session, nullptr, OnEvent);
  if (libRPC_RemoteConnect(session, "127.0.0.1", g_listener->Port(), 0, 2, 1500) == 1) {
    int server = g_listener->Accept(-1);
    // The first round sends the first heartbeat. After it the session reconnects only when
    // 30 s have passed, so a lost connection never leads to a listener nobody serves.
    libRPC_DispatchEvent(session, -1, -1);
    // The whole stream is in the kernel before the session reads, and the close that follows
    // turns every read past its end into "the peer closed", never a wait.
    const uint8_t* stream = data + 1;
    size_t left = size - 1;
    while (left > 0) {
      ssize_t sent = send(server, stream, left, MSG_NOSIGNAL);
      if (sent <= 0) break;
      stream += sent;
      left -= static_cast<size_t>(sent);
    }
    shutdown(server, SHUT_WR);
    for (int i = 0; i < ((data[0] >> 1) & 7); ++i) libRPC_DispatchEvent(session, -1, -1);
    if (data[0] & 1) {
      Params in, out;
      Data ret;
      libRPC_InitParams(&in);
      libRPC_SetParam(&in, "strGroupID", "G1");
      libRPC_SetParam(&in, "strACDGroupDN", "100");
      libRPC_SetParam(&in, "iIsLogined", 1);
      libRPC_CallMethod(session, "GetAgentList", &ret, &in, &out);
      libRPC_FreeData(&ret);
      libRPC_FreeParams(&out);
      libRPC_FreeParams(&in);
    }
    // Drain what is left until the session notices the close.
    for (int i = 0; i < 4096 && libRPC_IsConnected(session); ++i) libRPC_DispatchEvent(session, -1, -1);
    close(server);
  }
  libRPC_RemoteClose(session);
  libRPC_DestroySession(session);
  return 0;
}
