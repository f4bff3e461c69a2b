// Fuzzes the serving end's receive path with the bytes of a fake client.
//
// Each input is written into one end of a socket pair whose other end the serving end has
// adopted as a client; the writer then shuts down and the loop runs until the client is gone.
// The server serves the ITXCTI interface with a Login handler that fires an event, so framing,
// bad headers, body bounds, unpacking, handlers, replies, events and acknowledgements are all
// reached. What the server sends back must be whole, well-formed messages of the kinds a server
// sends, each of which the client library's unpackers read exactly; anything else aborts.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CLibRPC_Server.h"
#include "itxcti_script.h"
#include "liblog.h"
#include "rpc_wire.h"

namespace {

rpcserver::CLibRPC_Server* Server() {
  static rpcserver::CLibRPC_Server* s_server = [] {
    liblog::SetLogFlags(0);  // error lines go nowhere: the checks below are what counts
    auto* p = new rpcserver::CLibRPC_Server();
    if (p->SetScript(kItxctiScript) != 1) std::abort();
    p->OnMethod("Login", [p](const rpcserver::Request& r, Params* psIn, Data* psReturn, Params* psOut) {
      libRPC_SetDataInt(psReturn, libRPC_GetParamInt(psIn, "strID", nullptr));
      libRPC_SetParam(psOut, "echo", r.nTransactionId);
      p->FireEvent(r.nClientId, "OnLoginOk", nullptr, 0);
      return 1;
    });
    p->OnPropertyGet("SATTR_AGENT_NAME", [](const rpcserver::Request&, Data* psValue) {
      libRPC_SetDataString(psValue, "name");
      return 1;
    });
    return p;
  }();
  return s_server;
}

void Check(bool bHolds, const char* lpWhat) {
  if (!bHolds) {
    std::fprintf(stderr, "broken promise: %s\n", lpWhat);
    std::abort();
  }
}

// Every message the server sent must be whole and decode exactly.
void CheckReplies(const std::string& strOut) {
  size_t nAt = 0;
  while (nAt < strOut.size()) {
    Check(strOut.size() - nAt >= static_cast<size_t>(rpc::kHeaderSize), "a whole header");
    const char* p = strOut.data() + nAt;
    RPCHeader sHeader;
    libRPC_Message_UnpackHeader(p, &sHeader);
    Check(sHeader.usSTX == rpc::kSTX && sHeader.nVersion == rpc::kVersion, "STX 3 and version 1001000");
    Check(sHeader.nBodyLength >= 0 && strOut.size() - nAt - rpc::kHeaderSize >= static_cast<size_t>(sHeader.nBodyLength),
          "a whole body");
    int nLength = rpc::kHeaderSize + sHeader.nBodyLength;
    char szName[RPC_MAX_NAME + 1];
    int nResult = 0;
    if (sHeader.cClass == 'P') {
      Check(sHeader.cKind == 'R' || sHeader.cKind == 'A', "a property reply or acknowledgement");
      Data sData;
      nResult = libRPC_Message_UnpackProperty(p, nLength, &sHeader, szName, &sData);
      libRPC_FreeData(&sData);
    } else if (sHeader.cClass == 'M') {
      Check(sHeader.cKind == 'R', "a method reply");
      Data sReturn;
      Params sIn, sOut;
      nResult = libRPC_Message_UnpackMethod(p, nLength, &sHeader, szName, &sReturn, &sIn, &sOut);
      libRPC_FreeData(&sReturn);
      libRPC_FreeParams(&sIn);
      libRPC_FreeParams(&sOut);
    } else {
      Check(sHeader.cClass == 'E' && sHeader.cKind == 'F', "an event");
      Params sIn;
      nResult = libRPC_Message_UnpackEvent(p, nLength, &sHeader, szName, &sIn);
      libRPC_FreeParams(&sIn);
    }
    Check(nResult == 1, "the client's unpacker reads the message exactly");
    nAt += static_cast<size_t>(nLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, size_t nSize) {
  rpcserver::CLibRPC_Server* server = Server();
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  int nClient = server->AdoptSocket(sv[0]);
  if (nClient < 0) std::abort();
  size_t nWritten = 0;
  bool bShut = false;
  std::string strOut;
  for (int nRound = 0; nRound < 100000; ++nRound) {
    if (nWritten < nSize) {
      ssize_t n = send(sv[1], lpData + nWritten, nSize - nWritten, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) nWritten += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) nWritten = nSize;  // the server hung up
    } else if (!bShut) {
      shutdown(sv[1], SHUT_WR);
      bShut = true;
    }
    server->Pump(0);
    char szChunk[65536];
    ssize_t nRead;
    while ((nRead = recv(sv[1], szChunk, sizeof szChunk, MSG_DONTWAIT)) > 0) strOut.append(szChunk, static_cast<size_t>(nRead));
    bool bGone = true;
    for (int nId : server->GetClients()) bGone = bGone && nId != nClient;
    if (bShut && bGone && nRead <= 0) break;
  }
  close(sv[1]);
  Check(server->GetClients().empty(), "the client is closed once its bytes end");
  rpcserver::EventAck sAck;
  while (server->TakeAck(&sAck) == 1) {
  }
  CheckReplies(strOut);
  return 0;
}
