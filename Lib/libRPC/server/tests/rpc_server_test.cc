// The serving end against the real client session of libRPC over loopback: what a client of
// the control's kind sees when it reads properties, calls methods and receives events.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "CLibRPC_Server.h"
#include "server_test_util.h"

namespace {

using rpcserver::CLibRPC_Server;
using servertest::ClientSession;

// Each test gets a server running the shared script and listening on a system-chosen loopback
// port. Start is left to StartAndConnect, so handlers can be registered before the loop runs.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server_.SetScript(servertest::kServerScript), 1);
    ASSERT_EQ(server_.Listen("127.0.0.1", 0), 1);
    ASSERT_GT(server_.GetPort(), 0);
  }
  void StartAndConnect() {
    ASSERT_EQ(server_.Start(), 1);
    // The client session must report 1 both for loading its script and for connecting.
    client_ = std::make_unique<ClientSession>(servertest::kClientScript, server_.GetPort());
    ASSERT_EQ(client_->nScriptResult, 1);
    ASSERT_EQ(client_->nConnectResult, 1);
  }
  IFSession* Session() { return client_->psSession; }

  CLibRPC_Server server_;
  std::unique_ptr<ClientSession> client_;
};

TEST_F(ServerTest, UnhandledPropertyReadGetsTheDeclaredValue) {
  StartAndConnect();
  Data sValue;
  // No handler is registered, so the server echoes the request's result field, which is 0, and
  // sends the value declared in its script.
  EXPECT_EQ(libRPC_GetProperty(Session(), "NAME", &sValue), 0) << "the request's result field comes back";
  int nLength = 0, nStatus = 0;
  char* lpText = libRPC_GetDataString(&sValue, &nLength, &nStatus);
  ASSERT_EQ(nStatus, 1);
  EXPECT_EQ(std::string(lpText, static_cast<size_t>(nLength)), "kim");
  libRPC_FreeData(&sValue);

  EXPECT_EQ(libRPC_GetProperty(Session(), "COUNT", &sValue), 0);
  EXPECT_EQ(libRPC_GetDataInt(&sValue, &nStatus), 7);
  EXPECT_EQ(nStatus, 1);

  EXPECT_EQ(libRPC_GetProperty(Session(), "PLAIN", &sValue), 0);
  lpText = libRPC_GetDataString(&sValue, &nLength, &nStatus);
  EXPECT_EQ(nStatus, 1) << "a declared text without a value reads as the empty text";
  EXPECT_EQ(nLength, 0);
  libRPC_FreeData(&sValue);
}

// "Nothing" is declared but has no handler, so HandleRequest answers NO_ACCESS with no out-params.
TEST_F(ServerTest, UnhandledMethodIsRefusedWithNoAccess) {
  StartAndConnect();
  Data sReturn;
  Params sIn, sOut;
  libRPC_InitParams(&sIn);
  EXPECT_EQ(libRPC_CallMethod(Session(), "Nothing", &sReturn, &sIn, &sOut), RPC_ERR_NO_ACCESS);
  EXPECT_EQ(sOut.nCount, 0);
  libRPC_FreeData(&sReturn);
  libRPC_FreeParams(&sOut);
}

TEST_F(ServerTest, HandlersAnswerWithTheirValuesAndResults) {
  std::atomic<int> nSeenClient{0};
  // Handlers are registered before Start. Registering a name the script does not declare fails
  // with the matching not-found code.
  ASSERT_EQ(server_.OnMethod("Add",
                             [&](const rpcserver::Request& sRequest, Params* psIn, Data* psReturn, Params* psOut) {
                               nSeenClient = sRequest.nClientId;
                               int a = libRPC_GetParamInt(psIn, "a", nullptr);
                               int b = libRPC_GetParamInt(psIn, "b", nullptr);
                               EXPECT_EQ(psReturn->nType, RPC_TYPE_INT) << "the declared return type";
                               libRPC_SetDataInt(psReturn, 1);
                               libRPC_SetParam(psOut, "sum", a + b);
                               // This 5 becomes the reply's result field, which libRPC_CallMethod
                               // returns.
                               return 5;
                             }),
            1);
  ASSERT_EQ(server_.OnPropertyGet("NAME",
                                  [](const rpcserver::Request& sRequest, Data* psValue) {
                                    EXPECT_STREQ(sRequest.lpName, "NAME");
                                    libRPC_SetDataString(psValue, "lee");
                                    // A negative result passes through unchanged as GetProperty's
                                    // return value.
                                    return -3;
                                  }),
            1);
  EXPECT_EQ(server_.OnMethod("Undeclared", nullptr), RPC_ERR_NO_METHOD);
  EXPECT_EQ(server_.OnPropertyGet("UNDECLARED", nullptr), RPC_ERR_NO_PROPERTY);
  StartAndConnect();

  Data sReturn;
  Params sIn, sOut;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "a", 40);
  libRPC_SetParam(&sIn, "b", -2);
  // 40 + -2 = 38 comes back in "sum", and the return value set by the handler is 1.
  EXPECT_EQ(libRPC_CallMethod(Session(), "Add", &sReturn, &sIn, &sOut), 5);
  EXPECT_EQ(libRPC_GetDataInt(&sReturn, nullptr), 1);
  int nStatus = 0;
  EXPECT_EQ(libRPC_GetParamInt(&sOut, "sum", &nStatus), 38);
  EXPECT_EQ(nStatus, 1);
  // Client ids start at 1, so any id the handler recorded is above 0.
  EXPECT_GT(nSeenClient.load(), 0);
  libRPC_FreeParams(&sIn);
  libRPC_FreeParams(&sOut);
  libRPC_FreeData(&sReturn);

  Data sValue;
  EXPECT_EQ(libRPC_GetProperty(Session(), "NAME", &sValue), -3);
  EXPECT_STREQ(libRPC_GetDataString(&sValue, nullptr, nullptr), "lee");
  libRPC_FreeData(&sValue);
}

// What the client's event handler saw.
struct Seen {
  std::atomic<int> nCalls{0};
  std::string strEvent;
  std::string strText;
};
Seen g_seen;

// Returns 1, yet the test expects the ack to carry the event's own result of 42, not this value.
int RecordEvent(IFSession*, const char* lpEventName, Params* psParams) {
  g_seen.strEvent = lpEventName;
  char* lpText = libRPC_GetParamString(psParams, "strText", nullptr, nullptr);
  g_seen.strText = lpText != nullptr ? lpText : "";
  ++g_seen.nCalls;
  return 1;
}

TEST_F(ServerTest, EventReachesTheHandlerAndItsAckCarriesTheResult) {
  g_seen.nCalls = 0;
  StartAndConnect();
  ASSERT_EQ(libRPC_SetEventHandler(Session(), nullptr, RecordEvent), 1);
  // Waits until the server lists the client, because FireEvent refuses an id it does not hold.
  ASSERT_TRUE(client_->PumpUntil([&] { return server_.GetClients().size() == 1; }));
  int nClient = server_.GetClients()[0];

  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strText", "hello");
  // 42 is the result field sent inside the event.
  int nTransaction = server_.FireEvent(nClient, "OnPing", &sIn, 42);
  libRPC_FreeParams(&sIn);
  ASSERT_GT(nTransaction, 0);
  ASSERT_TRUE(client_->PumpUntil([] { return g_seen.nCalls.load() == 1; }));
  EXPECT_EQ(g_seen.strEvent, "OnPing");
  EXPECT_EQ(g_seen.strText, "hello");

  rpcserver::EventAck sAck;
  // The server's loop thread is running, so WaitAck blocks on cvAck until the ack arrives.
  ASSERT_EQ(server_.WaitAck(&sAck, 3000), 1);
  EXPECT_EQ(sAck.nClientId, nClient);
  EXPECT_EQ(sAck.nTransactionId, nTransaction);
  EXPECT_EQ(sAck.nResult, 42) << "a handled event is acknowledged with its own result field";
  EXPECT_STREQ(sAck.szEventName, "OnPing");
  // The pending entry was erased when the first ack came in, and nothing else is queued.
  EXPECT_EQ(server_.TakeAck(&sAck), 0) << "one event, one acknowledgement";

  // A broadcast with null params still takes the next id from the server's one shared counter.
  int nSecond = server_.FireEvent(rpcserver::kAllClients, "OnPing", nullptr, 0);
  EXPECT_GT(nSecond, nTransaction) << "the server's own transaction ids go up";
}

TEST_F(ServerTest, EventTheClientDoesNotDeclareIsAcknowledgedWithNoAccess) {
  g_seen.nCalls = 0;
  StartAndConnect();
  ASSERT_EQ(libRPC_SetEventHandler(Session(), nullptr, RecordEvent), 1);
  ASSERT_TRUE(client_->PumpUntil([&] { return server_.GetClients().size() == 1; }));
  int nTransaction = server_.FireEvent(rpcserver::kAllClients, "OnServerOnly", nullptr, 7);
  ASSERT_GT(nTransaction, 0);

  rpcserver::EventAck sAck{};
  // The client only sends its ack while it is being pumped, so TakeAck is polled inside the pump
  // loop instead of blocking in WaitAck.
  ASSERT_TRUE(client_->PumpUntil([&] { return server_.TakeAck(&sAck) == 1; }));
  EXPECT_EQ(sAck.nTransactionId, nTransaction);
  EXPECT_EQ(sAck.nResult, RPC_ERR_NO_ACCESS);
  EXPECT_STREQ(sAck.szEventName, "OnServerOnly");
  EXPECT_EQ(g_seen.nCalls.load(), 0) << "no handler runs for an event the client does not declare";
}

TEST_F(ServerTest, FiringNeedsADeclaredEventAndAClient) {
  StartAndConnect();
  // The name is not declared by the server, which gives NO_EVENT before clients are checked at
  // all.
  EXPECT_EQ(server_.FireEvent(rpcserver::kAllClients, "OnNobody", nullptr, 0), RPC_ERR_NO_EVENT);
  EXPECT_EQ(server_.FireEvent(9999, "OnPing", nullptr, 0), RPC_ERR_NO_CLIENT_SOCKET);
  client_.reset();
  // Gives the server up to 300 × 10 ms to notice the disconnect and remove the client.
  for (int i = 0; i < 300 && !server_.GetClients().empty(); ++i) usleep(10000);
  EXPECT_EQ(server_.FireEvent(rpcserver::kAllClients, "OnPing", nullptr, 0), RPC_ERR_NO_CLIENT_SOCKET);
}

TEST_F(ServerTest, HeartbeatsAreSeenButNeverAnswered) {
  std::atomic<int> nHeartbeats{0};
  server_.SetMessageObserver([&](int, const RPCHeader& sHeader, const char*) {
    if (sHeader.cClass == 'H' && sHeader.cKind == 'H') ++nHeartbeats;
    // kHandle lets processing carry on. A heartbeat still gets no reply.
    return rpcserver::Verdict::kHandle;
  });
  StartAndConnect();
  // The first round after connecting sends a heartbeat at once.
  ASSERT_TRUE(client_->PumpUntil([&] { return nHeartbeats.load() == 1; }));
  Data sValue;
  // Had a heartbeat been answered, that stray reply would sit ahead of this property's answer.
  EXPECT_EQ(libRPC_GetProperty(Session(), "COUNT", &sValue), 0) << "no stray answer got in the way";
  EXPECT_EQ(libRPC_GetDataInt(&sValue, nullptr), 7);
}

TEST_F(ServerTest, ClosingAClientFailsItsPendingCallAndReportsTheClose) {
  std::atomic<int> nClosed{0};
  server_.SetClientHandlers(nullptr, [&](int, const char*) { ++nClosed; });
  // The observer closes the client and ignores the call, so the call never gets a reply. The
  // pending call fails with RPC_ERR_CLOSED, and the closed handler fires once.
  server_.SetMessageObserver([&](int nClientId, const RPCHeader& sHeader, const char*) {
    if (sHeader.cClass == 'M') {
      // Runs on the loop thread. It only marks the client; the close happens later.
      server_.CloseClient(nClientId);
      return rpcserver::Verdict::kIgnore;
    }
    return rpcserver::Verdict::kHandle;
  });
  StartAndConnect();
  Data sReturn;
  Params sOut;
  EXPECT_EQ(libRPC_CallMethod(Session(), "Nothing", &sReturn, nullptr, &sOut), RPC_ERR_CLOSED);
  for (int i = 0; i < 300 && nClosed.load() == 0; ++i) usleep(10000);
  EXPECT_EQ(nClosed.load(), 1);
}

// Listening on "any" must accept both an IPv4 and an IPv6 loopback connection on the same port.
TEST(ServerListenTest, AnyAddressServesBothLoopbacks) {
  CLibRPC_Server server;
  ASSERT_EQ(server.SetScript(servertest::kServerScript), 1);
  ASSERT_EQ(server.Listen("any", 0), 1);
  ASSERT_EQ(server.Start(), 1);
  servertest::RawClient v4(server.GetPort());
  ASSERT_TRUE(v4.bConnected);
  int nLength = 0;
  char* lpRequest = libRPC_Message_PackProperty(nullptr, 'G', "COUNT", nullptr, 1, 0, &nLength);
  v4.Send(servertest::Packed(lpRequest, nLength));
  // 36 = 24 header + 2 name length + 5 bytes of "COUNT" + 5 value bytes.
  EXPECT_EQ(v4.ReadMessage().size(), 36u);

  int nSocket = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 sAddress{};
  sAddress.sin6_family = AF_INET6;
  sAddress.sin6_port = htons(static_cast<uint16_t>(server.GetPort()));
  sAddress.sin6_addr = in6addr_loopback;
  EXPECT_EQ(connect(nSocket, reinterpret_cast<sockaddr*>(&sAddress), sizeof sAddress), 0);
  close(nSocket);
}

TEST(ServerListenTest, ListensOnIpv6LoopbackAndRefusesABadAddress) {
  CLibRPC_Server server;
  ASSERT_EQ(server.SetScript(servertest::kServerScript), 1);
  // The bad address never gets a socket, so Start has nothing to serve.
  EXPECT_EQ(server.Listen("not-an-address", 0), RPC_ERR_SERVER_SOCKET);
  EXPECT_EQ(server.Start(), RPC_ERR_NO_SERVER_SOCKET);
  ASSERT_EQ(server.Listen("::1", 0), 1);
  ASSERT_GT(server.GetPort(), 0);

  int nSocket = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 sAddress{};
  sAddress.sin6_family = AF_INET6;
  sAddress.sin6_port = htons(static_cast<uint16_t>(server.GetPort()));
  sAddress.sin6_addr = in6addr_loopback;
  ASSERT_EQ(connect(nSocket, reinterpret_cast<sockaddr*>(&sAddress), sizeof sAddress), 0);
  int nLength = 0;
  char* lpRequest = libRPC_Message_PackProperty(nullptr, 'G', "COUNT", nullptr, 1, 0, &nLength);
  ASSERT_EQ(send(nSocket, lpRequest, static_cast<size_t>(nLength), MSG_NOSIGNAL), nLength);
  free(lpRequest);
  // Driven by Pump on this thread: no thread of the server's own.
  char szReply[64];
  ssize_t nRead = 0;
  // Up to 100 rounds of a 20 ms Pump, each followed by a recv that does not wait.
  for (int i = 0; i < 100 && nRead <= 0; ++i) {
    server.Pump(20);
    nRead = recv(nSocket, szReply, sizeof szReply, MSG_DONTWAIT);
  }
  ASSERT_GT(nRead, 0);
  // Bytes 10 and 11 are the class and kind, so 'P' followed by 'R' is a property reply.
  EXPECT_EQ(szReply[10], 'P');
  EXPECT_EQ(szReply[11], 'R');
  close(nSocket);
}

}  // namespace
