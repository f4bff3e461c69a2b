// The client session against a scripted peer on loopback: heartbeats, calls and replies,
// events and their acknowledgements, time-outs, lost connections and reconnects.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "clock.h"
#include "libRPC.h"
#include "liblog.h"
#include "rpc_peer.h"
#include "rpc_test_support.h"
#include "util_test_log.h"

namespace {

using rpctest::Peer;

std::atomic<int> g_nNewSocket{0};
std::atomic<int> g_nTermClient{0};
std::atomic<int> g_nEvents{0};
std::string g_strRingCallId;

std::string g_strSocketCalls;  // "N" per new-socket call, "T" per term-client call, in order
// The session's descriptor as each socket handler saw it, and whether it was open then.
std::vector<int> g_handlerDescriptors;
std::vector<bool> g_handlerDescriptorOpen;

void NoteDescriptor(IFSession* s) {
  const int fd = libRPC_GetSocketDescriptor(s);
  g_handlerDescriptors.push_back(fd);
  g_handlerDescriptorOpen.push_back(fd >= 0 && fcntl(fd, F_GETFD) != -1);
}
int OnNewSocket(IFSession* s, void*, void*) {
  g_strSocketCalls += 'N';
  NoteDescriptor(s);
  return ++g_nNewSocket;
}
int OnTermClient(IFSession* s, void*, void*) {
  g_strSocketCalls += 'T';
  NoteDescriptor(s);
  return ++g_nTermClient;
}

// The local port a descriptor is bound to, or -1.
int LocalPortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
  return ntohs(a.sin_port);
}
int PeerPortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
  return ntohs(a.sin_port);
}
int OnEvent(IFSession*, const char* lpName, Params* psParams) {
  ++g_nEvents;
  if (std::strcmp(lpName, "OnRing") == 0) {
    char* lpCallId = libRPC_GetParamString(psParams, "strCallID", nullptr, nullptr);
    g_strRingCallId = lpCallId != nullptr ? lpCallId : "";
  }
  return 1;
}

class SessionTest : public testing::Test {
 protected:
  void SetUp() override {
    g_nNewSocket = g_nTermClient = g_nEvents = 0;
    g_strSocketCalls.clear();
    g_handlerDescriptors.clear();
    g_handlerDescriptorOpen.clear();
    psFormat_ = rpctest::ItxctiFormat();
    psSession_ = libRPC_CreateSession(psFormat_);
    libRPC_SetSocketHandler(psSession_, OnNewSocket, OnTermClient);
    libRPC_SetEventHandler(psSession_, nullptr, OnEvent);
  }
  void TearDown() override {
    libRPC_DestroySession(psSession_);
    libRPC_DestroyIFFormat(psFormat_);
    platform::SetClockForTesting(nullptr);
  }
  void Connect() {
    ASSERT_EQ(libRPC_RemoteConnect(psSession_, "127.0.0.1", peer_.port(), 0, 2, 1500), 1);
    ASSERT_TRUE(peer_.Accept());
  }
  std::future<int> CallAsync(const char* lpMethod, Params* psIn) {
    return std::async(std::launch::async, [this, lpMethod, psIn] {
      Data sReturn;
      Params sOut;
      int nResult = libRPC_CallMethod(psSession_, lpMethod, &sReturn, psIn, &sOut);
      libRPC_FreeData(&sReturn);
      libRPC_FreeParams(&sOut);
      return nResult;
    });
  }
  void Reply(const std::vector<char>& request, int nResult) {
    Data sReturn;
    libRPC_InitData(&sReturn);
    libRPC_SetDataInt(&sReturn, nResult);
    int nLength = 0;
    peer_.SendPacked(libRPC_Message_PackMethod(nullptr, 'R', "Login", &sReturn, nullptr, nullptr,
                                               rpctest::TransactionOf(request), nResult, &nLength),
                     &nLength);
  }

  // Installed by the tests that move time; it outlives the session, which logs as it closes.
  void UseFakeClock() { platform::SetClockForTesting(&clock_); }

  platform::FakeClock clock_;
  utiltest::CapturedLog log_;
  Peer peer_;
  IFFormat* psFormat_ = nullptr;
  IFSession* psSession_ = nullptr;
};

TEST_F(SessionTest, FirstDispatchAfterConnectSendsAHeartbeat) {
  Connect();
  EXPECT_EQ(g_nNewSocket, 1);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, -1, -1), 2);
  std::vector<char> heartbeat = peer_.Read();
  const unsigned char kHeartbeat[24] = {0, 3, 0, 0, 0, 0, 0, 0x0F, 0x46, 0x28, 'H', 'H'};
  ASSERT_EQ(heartbeat.size(), 24u);
  EXPECT_EQ(std::memcmp(heartbeat.data(), kHeartbeat, 24), 0);
}

TEST_F(SessionTest, LoginCallCarriesItsParametersAndReturnsTheResult) {
  Connect();
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strID", "agent01");
  libRPC_SetParam(&sIn, "strPassword", "secret");
  libRPC_SetParam(&sIn, "strExtension", "3001");
  std::future<int> call = CallAsync("Login", &sIn);
  std::vector<char> request = peer_.ReadClass('M');
  ASSERT_FALSE(request.empty());
  RPCHeader h;
  char szName[129];
  Data r;
  Params in, out;
  ASSERT_EQ(libRPC_Message_UnpackMethod(request.data(), static_cast<int>(request.size()), &h, szName, &r, &in, &out), 1);
  EXPECT_EQ(h.cKind, 'C');
  EXPECT_EQ(h.nTransactionId, 1);
  EXPECT_STREQ(szName, "Login");
  ASSERT_EQ(in.nCount, 3);
  EXPECT_STREQ(in.psParamList[0].szName, "strID");
  EXPECT_STREQ(in.psParamList[1].szName, "strPassword");
  EXPECT_STREQ(in.psParamList[2].szName, "strExtension");
  EXPECT_STREQ(libRPC_GetParamString(&in, "strPassword", nullptr, nullptr), "secret");
  libRPC_FreeParams(&in);
  Reply(request, 1);
  EXPECT_EQ(call.get(), 1);
  libRPC_FreeParams(&sIn);
}

TEST_F(SessionTest, PropertyReadReturnsTheValue) {
  Connect();
  std::future<int> call = std::async(std::launch::async, [this] {
    Data sData;
    int nResult = libRPC_GetProperty(psSession_, "SATTR_AGENT_NAME", &sData);
    std::string value = libRPC_GetDataString(&sData, nullptr, nullptr);
    libRPC_FreeData(&sData);
    return value == "Kim" ? nResult : -1;
  });
  std::vector<char> request = peer_.ReadClass('P');
  ASSERT_EQ(request.size(), 24u + 2 + 16);
  Data sValue;
  libRPC_InitData(&sValue);
  libRPC_SetDataString(&sValue, "Kim");
  int nLength = 0;
  peer_.SendPacked(libRPC_Message_PackProperty(nullptr, 'R', "SATTR_AGENT_NAME", &sValue,
                                               rpctest::TransactionOf(request), 1, &nLength), &nLength);
  libRPC_FreeData(&sValue);
  EXPECT_EQ(call.get(), 1);
}

TEST_F(SessionTest, UndeclaredNamesAreRefusedBeforeSending) {
  Connect();
  Data sData;
  Params sOut;
  EXPECT_EQ(libRPC_GetProperty(psSession_, "NO_SUCH", &sData), -10011);
  EXPECT_EQ(libRPC_CallMethod(psSession_, "NoSuch", &sData, nullptr, &sOut), -10012);
  EXPECT_NE(log_.Text().find("libRPC_CallMethod::" + rpctest::ErrorText(-10012) + " METHOD=[NoSuch]"),
            std::string::npos);
}

TEST_F(SessionTest, ReplyOfTheWrongKindIsAProtocolError) {
  Connect();
  std::future<int> call = CallAsync("Answer", nullptr);
  std::vector<char> request = peer_.ReadClass('M');
  int nLength = 0;
  peer_.SendPacked(libRPC_Message_PackMethod(nullptr, 'X', "Answer", nullptr, nullptr, nullptr,
                                             rpctest::TransactionOf(request), 1, &nLength), &nLength);
  EXPECT_EQ(call.get(), -10019);
}

TEST_F(SessionTest, EventsReachTheirHandlerAndAreAcknowledged) {
  Connect();
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strCallID", "C-77");
  int nLength = 0;
  peer_.SendPacked(libRPC_Message_PackEvent(nullptr, 'F', "OnRing", &sIn, 41, 5, &nLength), &nLength);
  peer_.SendPacked(libRPC_Message_PackEvent(nullptr, 'F', "OnCTIUserData", &sIn, 42, 5, &nLength), &nLength);
  libRPC_FreeParams(&sIn);
  // Both events are in the socket before the first round: two transactions take them.
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 2, 0), 3);
  EXPECT_EQ(g_nEvents, 1);  // the undeclared event runs no handler
  EXPECT_EQ(g_strRingCallId, "C-77");
  std::vector<char> ack1 = peer_.ReadClass('E');
  std::vector<char> ack2 = peer_.ReadClass('E');
  ASSERT_EQ(ack1.size(), 24u);
  ASSERT_EQ(ack2.size(), 24u);
  RPCHeader h1, h2;
  libRPC_Message_UnpackHeader(ack1.data(), &h1);
  libRPC_Message_UnpackHeader(ack2.data(), &h2);
  EXPECT_EQ(h1.cKind, 'A');
  EXPECT_EQ(h1.nTransactionId, 41);
  EXPECT_EQ(h1.nResult, 5);
  EXPECT_EQ(h2.nTransactionId, 42);
  EXPECT_EQ(h2.nResult, -10029);
}

// An event the session cannot decode reaches no handler, but the server hears of it: the
// acknowledgement carries the protocol error, and the stream goes on.
TEST_F(SessionTest, AMalformedEventIsAcknowledgedWithTheProtocolError) {
  Connect();
  // The body of a well-formed OnRing with one text parameter, to be spoiled below.
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strCallID", "C-1");
  int nLength = 0;
  char* lpGood = libRPC_Message_PackEvent(nullptr, 'F', "OnRing", &sIn, 0, 0, &nLength);
  const std::vector<char> good(lpGood + 24, lpGood + nLength);
  std::free(lpGood);
  libRPC_FreeParams(&sIn);
  const std::vector<char> zeroInName = {0, 6, 'O', 'n', 0, 'i', 'n', 'g', 0, 0};
  const std::vector<char> negativeCount = {0, 8, 'O', 'n', 'H', 'a', 'n', 'g', 'u', 'p', '\xFF', '\xFF'};
  struct Case {
    const char* what;
    std::vector<char> body;
  } const cases[] = {
      {"parameter cut short", std::vector<char>(good.begin(), good.end() - 2)},
      {"zero byte inside the name", zeroInName},
      {"negative parameter count", negativeCount},
      {"name longer than the body", {0, 40, 'O', 'n'}},
  };
  int nTransaction = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++nTransaction;
    char* lpHeader = libRPC_Message_PackEvent(nullptr, 'A', nullptr, nullptr, nTransaction, 5, &nLength);
    std::vector<char> message(lpHeader, lpHeader + 24);
    std::free(lpHeader);
    message[11] = 'F';
    const auto nBody = static_cast<unsigned>(c.body.size());
    for (int i = 0; i < 4; ++i) message[20 + i] = static_cast<char>(nBody >> (24 - 8 * i));
    message.insert(message.end(), c.body.begin(), c.body.end());
    peer_.Send(message);
    EXPECT_EQ(libRPC_DispatchEvent(psSession_, 1, 0), 3);
    EXPECT_EQ(g_nEvents, 0) << "no handler sees part of an event";
    std::vector<char> ack = peer_.ReadClass('E');
    ASSERT_EQ(ack.size(), 24u);
    RPCHeader h;
    libRPC_Message_UnpackHeader(ack.data(), &h);
    EXPECT_EQ(h.cKind, 'A');
    EXPECT_EQ(h.nTransactionId, nTransaction);
    EXPECT_EQ(h.nResult, -10019);
    EXPECT_EQ(libRPC_IsConnected(psSession_), 1);
  }
  EXPECT_NE(log_.Text().find("libRPC_RunHandler_Event::" + rpctest::ErrorText(-10019) + " EVENT=["), std::string::npos);
  EXPECT_EQ(g_nTermClient, 0);
  // The next event is read from where the malformed one ended.
  peer_.SendPacked(libRPC_Message_PackEvent(nullptr, 'F', "OnHangup", nullptr, 70, 1, &nLength), &nLength);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 1, 0), 3);
  EXPECT_EQ(g_nEvents, 1);
}

TEST_F(SessionTest, SilentServerTimesOutAfter180Seconds) {
  UseFakeClock();
  Connect();
  std::future<int> call = CallAsync("Answer", nullptr);
  ASSERT_FALSE(peer_.ReadClass('M').empty());
  clock_.Advance(180 * 1000);
  EXPECT_EQ(call.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  clock_.Advance(1001);
  EXPECT_EQ(call.get(), -10014);
}

TEST_F(SessionTest, LostConnectionFailsThePendingCallAndReconnectsThirtySecondsLater) {
  UseFakeClock();
  Connect();
  std::future<int> call = CallAsync("Hold", nullptr);
  ASSERT_FALSE(peer_.ReadClass('M').empty());
  peer_.CloseClient();
  EXPECT_EQ(call.get(), -10015);
  EXPECT_EQ(g_nTermClient, 1);
  EXPECT_EQ(libRPC_IsConnected(psSession_), 0);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, -1, -1), 2);
  EXPECT_EQ(g_nNewSocket, 1);  // not yet: 30 s have not passed
  clock_.Advance(30 * 1000);
  libRPC_DispatchEvent(psSession_, -1, -1);
  EXPECT_EQ(g_nNewSocket, 2);
  EXPECT_EQ(g_nTermClient, 1);
  EXPECT_EQ(libRPC_IsConnected(psSession_), 1);
  EXPECT_TRUE(peer_.Accept());
}

// A loss noticed when a reconnect is already due (30 s without a send) is reported first; the
// new connection follows in the next round and is kept, so the host sees the loss and then
// the connection, and a re-login that the new connection starts is not cut off.
TEST_F(SessionTest, ALossNoticedWhenAReconnectIsDueReconnectsInTheNextRound) {
  UseFakeClock();
  Connect();
  libRPC_DispatchEvent(psSession_, -1, -1);  // the first heartbeat
  ASSERT_FALSE(peer_.Read().empty());
  clock_.Advance(31 * 1000);
  peer_.CloseClient();
  libRPC_DispatchEvent(psSession_, -1, -1);
  EXPECT_EQ(g_strSocketCalls, "NT");
  EXPECT_EQ(libRPC_IsConnected(psSession_), 0);
  libRPC_DispatchEvent(psSession_, -1, -1);
  EXPECT_EQ(g_strSocketCalls, "NTN");
  // Pumped until a message arrives below, a session that is not connected would wait for ever.
  ASSERT_EQ(libRPC_IsConnected(psSession_), 1);
  ASSERT_TRUE(peer_.Accept());
  // The new connection is the one in use: an event sent on it is handled and acknowledged.
  int nLength = 0;
  peer_.SendPacked(libRPC_Message_PackEvent(nullptr, 'F', "OnHangup", nullptr, 9, 1, &nLength), &nLength);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 1, 0), 3);
  EXPECT_EQ(g_nEvents, 1);
  EXPECT_EQ(peer_.ReadClass('E').size(), 24u);
  EXPECT_EQ(g_strSocketCalls, "NTN");
}

// An owner that waits for the connection's input in its own loop learns the descriptor from
// each socket handler: open in the term-client handler still (so it can stop watching it
// first), none once the loss is handled, a new one with the reconnect, none after the close.
TEST_F(SessionTest, TheDescriptorFollowsTheConnectionThroughLossReconnectAndClose) {
  UseFakeClock();
  EXPECT_EQ(libRPC_GetSocketDescriptor(psSession_), -1) << "not connected yet";
  Connect();
  const int first = libRPC_GetSocketDescriptor(psSession_);
  ASSERT_GE(first, 0);
  EXPECT_EQ(PeerPortOf(first), peer_.port());
  libRPC_DispatchEvent(psSession_, -1, -1);
  ASSERT_FALSE(peer_.Read().empty());
  const int firstLocalPort = LocalPortOf(first);

  peer_.CloseClient();
  for (int i = 0; i < 1000 && g_nTermClient == 0; ++i) libRPC_DispatchEvent(psSession_, -1, -1);
  ASSERT_EQ(g_nTermClient, 1);
  EXPECT_EQ(libRPC_GetSocketDescriptor(psSession_), -1) << "the lost connection is closed";
  clock_.Advance(30 * 1000);
  libRPC_DispatchEvent(psSession_, -1, -1);
  ASSERT_EQ(g_strSocketCalls, "NTN");
  ASSERT_TRUE(peer_.Accept());
  const int second = libRPC_GetSocketDescriptor(psSession_);
  ASSERT_GE(second, 0);
  EXPECT_EQ(PeerPortOf(second), peer_.port());
  EXPECT_NE(LocalPortOf(second), firstLocalPort) << "another connection, whatever its number";

  EXPECT_EQ(g_handlerDescriptors, (std::vector<int>{first, first, second}));
  EXPECT_EQ(g_handlerDescriptorOpen, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(libRPC_RemoteClose(psSession_), 1);
  EXPECT_EQ(libRPC_GetSocketDescriptor(psSession_), -1);
}

TEST_F(SessionTest, CallWhileDownIsRefusedWithinOneRound) {
  peer_.StopListening();
  EXPECT_EQ(libRPC_RemoteConnect(psSession_, "127.0.0.1", peer_.port(), 0, 2, 1500), -10027);
  Data sReturn;
  Params sOut;
  EXPECT_EQ(libRPC_CallMethod(psSession_, "Answer", &sReturn, nullptr, &sOut), -10016);
  EXPECT_EQ(libRPC_RemoteConnect(psSession_, "127.0.0.1", peer_.port(), 0, 2, 1500), -10020);
}

// Out-of-band data makes the connection unusable: found before a send, the request is not sent
// and the call learns that the connection was not usable; found while a call waits, the call
// learns that the connection closed. Either way within a round or two, not after 180 s.
TEST_F(SessionTest, OutOfBandDataMakesTheConnectionUnusable) {
  struct Case {
    const char* what;
    bool bBeforeTheRequest;
    int nResult;
  } cases[] = {{"before the request", true, -10016}, {"while the call waits", false, -10015}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    libRPC_RemoteClose(psSession_);
    Connect();
    libRPC_DispatchEvent(psSession_, -1, -1);
    peer_.Read(200);  // the heartbeat of the session's first connection
    if (c.bBeforeTheRequest) {
      peer_.SendUrgent('!');
      usleep(50000);
    }
    std::future<int> call = CallAsync("Answer", nullptr);
    if (c.bBeforeTheRequest) {
      EXPECT_TRUE(peer_.Read(200).empty()) << "nothing was sent";
    } else {
      ASSERT_FALSE(peer_.ReadClass('M').empty());
      usleep(20000);
      peer_.SendUrgent('!');
    }
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(call.get(), c.nResult);
  }
}

TEST_F(SessionTest, DispatcherCountsRoundsAndTransactions) {
  Connect();
  libRPC_DispatchEvent(psSession_, -1, -1);  // the first heartbeat
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 0, 5), 4);
  // An idle poll waits about 1 ms, not a clock tick of the system: fifty of them take some
  // 55 ms. Waiting a tick of 8-12 ms each, as a socket time-out does on these machines, took
  // over 400 ms; 300 ms leaves room for a wake-up that comes late on a busy machine.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 0, 50), 4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  int nLength = 0;
  peer_.SendPacked(libRPC_Message_PackEvent(nullptr, 'F', "OnHangup", nullptr, 3, 1, &nLength), &nLength);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 1, 0), 3);
  EXPECT_EQ(g_nEvents, 1);
  EXPECT_EQ(libRPC_RemoteConnect(psSession_, "127.0.0.1", peer_.port(), 0, 2, 1500), -10020);
  EXPECT_EQ(libRPC_RemoteClose(psSession_), 1);
  EXPECT_EQ(libRPC_RemoteClose(psSession_), -10028);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, -1, -1), -10020);
}

TEST_F(SessionTest, EventHandlerNames) {
  EXPECT_EQ(libRPC_SetEventHandler(psSession_, "OnRing", OnEvent), 1);
  EXPECT_EQ(libRPC_SetEventHandler(psSession_, "OnCTIUserData", OnEvent), -10013);
}

TEST_F(SessionTest, BadStxIsSkippedAndTheStreamGoesOn) {
  Connect();
  std::future<int> call = CallAsync("Answer", nullptr);
  std::vector<char> request = peer_.ReadClass('M');
  std::vector<char> junk(24, 0);
  junk[1] = 4;
  peer_.Send(junk);
  Reply(request, 7);
  EXPECT_EQ(call.get(), 7);
  EXPECT_NE(log_.Text().find("libRPC_DispatchEvent_ForClient::" + rpctest::ErrorText(-10019) + " Invalid STX !!! HostIP=[127.0.0.1]"),
            std::string::npos);
}

// The session takes what has arrived in one read: two events that came in one piece are
// still handed on one a round, the second from what the first read brought.
TEST_F(SessionTest, MessagesThatArriveTogetherAreHandedOnOneARound) {
  Connect();
  libRPC_DispatchEvent(psSession_, -1, -1);  // the first heartbeat
  int nLength = 0;
  char* lpFirst = libRPC_Message_PackEvent(nullptr, 'F', "OnHangup", nullptr, 21, 1, &nLength);
  std::vector<char> both(lpFirst, lpFirst + nLength);
  std::free(lpFirst);
  char* lpSecond = libRPC_Message_PackEvent(nullptr, 'F', "OnHangup", nullptr, 22, 1, &nLength);
  both.insert(both.end(), lpSecond, lpSecond + nLength);
  std::free(lpSecond);
  peer_.Send(both);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, 1, 0), 3);
  EXPECT_EQ(g_nEvents, 1);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, -1, -1), 1) << "the second event is in hand";
  EXPECT_EQ(g_nEvents, 2);
  EXPECT_EQ(libRPC_DispatchEvent(psSession_, -1, -1), 2);
  RPCHeader h;
  std::vector<char> ack = peer_.ReadClass('E');
  libRPC_Message_UnpackHeader(ack.data(), &h);
  EXPECT_EQ(h.nTransactionId, 21);
  ack = peer_.ReadClass('E');
  libRPC_Message_UnpackHeader(ack.data(), &h);
  EXPECT_EQ(h.nTransactionId, 22);
}

// A reply that comes in pieces (its header split, its body later) or that is larger than the
// session reads at once is put together whole.
TEST_F(SessionTest, AReplyInPiecesOrLargerThanOneReadIsReadWhole) {
  Connect();
  for (int nVariant : {0, 200 * 1024}) {
    SCOPED_TRACE(nVariant);
    Params sIn;
    libRPC_InitParams(&sIn);
    libRPC_SetParam(&sIn, "strGroupID", "G01");
    libRPC_SetParam(&sIn, "strACDGroupDN", "5000");
    Data sReturn;
    Params sOut;
    std::future<int> call = std::async(std::launch::async, [&] {
      return libRPC_CallMethod(psSession_, "AdminGetAgentStateAll", &sReturn, &sIn, &sOut);
    });
    std::vector<char> request = peer_.ReadClass('M');
    ASSERT_FALSE(request.empty());
    Data sValue;
    libRPC_InitData(&sValue);
    libRPC_SetDataInt(&sValue, 1);
    Params sReplyOut;
    libRPC_InitParams(&sReplyOut);
    std::string strBlock(static_cast<size_t>(nVariant > 0 ? nVariant : 136), 'r');
    Data sBlock;
    libRPC_InitData(&sBlock);
    libRPC_SetDataVariant(&sBlock, strBlock.data(), static_cast<int>(strBlock.size()));
    libRPC_AddParam(&sReplyOut, "varAgentList", &sBlock);
    int nLength = 0;
    char* lpReply = libRPC_Message_PackMethod(nullptr, 'R', "AdminGetAgentStateAll", &sValue, nullptr, &sReplyOut,
                                              rpctest::TransactionOf(request), 1, &nLength);
    libRPC_FreeParams(&sReplyOut);
    if (nVariant == 0) {
      peer_.Send(lpReply, 10);  // part of the header
      usleep(20000);
      peer_.Send(lpReply + 10, 20);  // the rest of it and part of the body
      usleep(20000);
      peer_.Send(lpReply + 30, static_cast<size_t>(nLength - 30));
    } else {
      peer_.Send(lpReply, static_cast<size_t>(nLength));
    }
    std::free(lpReply);
    EXPECT_EQ(call.get(), 1);
    ParamInfo sList;
    ASSERT_EQ(libRPC_FindParam(&sOut, "varAgentList", &sList), 1);
    int nSize = 0;
    auto* lpList = static_cast<const char*>(libRPC_GetDataVariant(&sList.sData, &nSize, nullptr));
    ASSERT_NE(lpList, nullptr);
    EXPECT_EQ(std::string(lpList, static_cast<size_t>(nSize)), strBlock);
    libRPC_FreeData(&sReturn);
    libRPC_FreeParams(&sOut);
    libRPC_FreeParams(&sIn);
  }
  EXPECT_EQ(g_nTermClient, 0);
}

TEST_F(SessionTest, AHeaderCutShortEndsTheConnectionAfterASecond) {
  Connect();
  std::future<int> call = CallAsync("Answer", nullptr);
  std::vector<char> request = peer_.ReadClass('M');
  peer_.Send(request.data(), 10);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call.get(), -10015);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(g_nTermClient, 1);
  EXPECT_NE(log_.Text().find("libRPC_DispatchEvent_ForClient::" + rpctest::ErrorText(-10019) +
                             "(Header Packet) HostIP=[127.0.0.1]"),
            std::string::npos);
}

void HoldLine(const char* lpFormat, ...) __attribute__((format(printf, 1, 2)));
void HoldLine(const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  liblog::WriteLogHeld(liblog::GetLogPath(), liblog::GetLogFlags() | LOG_TRACE, lpFormat, args);
  va_end(args);
}

// A line its caller held back (liblog::WriteLogHeld) until its next line is written while the
// call waits when the reply is slow to come, and it stays ahead of every later line.
TEST_F(SessionTest, ALineHeldByTheCallerIsWrittenWhenTheReplyIsSlow) {
  Connect();
  HoldLine("Caller::Answer");
  EXPECT_EQ(log_.Text().find("Caller::Answer"), std::string::npos) << "held";
  std::future<int> call = CallAsync("Answer", nullptr);
  std::vector<char> request = peer_.ReadClass('M');
  // No reply yet: the call's first wait ends without one and writes the line.
  for (int i = 0; i < 500 && log_.Text().find("Caller::Answer") == std::string::npos; ++i) usleep(1000);
  EXPECT_NE(log_.Text().find("TRACE Caller::Answer\r\n"), std::string::npos) << "written while the call waits";
  Reply(request, 1);
  EXPECT_EQ(call.get(), 1);
  HoldLine("Caller::Second");
  liblog::Print("Caller::Third");
  const std::string text = log_.Text();
  EXPECT_LT(text.find("Caller::Second"), text.find("Caller::Third")) << "a held line goes ahead of the next";
}

TEST_F(SessionTest, UntrustworthyFramingEndsTheConnection) {
  struct Case {
    const char* what;
    int nBody;
    size_t nSent;
  } cases[] = {{"negative body length", -1, 0}, {"body over the bound", 64 << 20, 0}, {"body cut short", 100, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_nTermClient = 0;
    libRPC_RemoteClose(psSession_);
    Connect();
    std::future<int> call = CallAsync("Answer", nullptr);
    std::vector<char> request = peer_.ReadClass('M');
    int nLength = 0;
    char* lpHeader = libRPC_Message_PackMethod(nullptr, 'X', nullptr, nullptr, nullptr, nullptr,
                                               rpctest::TransactionOf(request), 1, &nLength);
    for (int i = 0; i < 4; ++i) lpHeader[20 + i] = static_cast<char>(static_cast<unsigned>(c.nBody) >> (24 - 8 * i));
    lpHeader[11] = 'R';
    peer_.Send(lpHeader, 24);
    std::free(lpHeader);
    if (c.nSent > 0) peer_.Send(std::vector<char>(c.nSent, 'b'));
    EXPECT_EQ(call.get(), -10015);
    EXPECT_EQ(g_nTermClient, 1);
  }
}

}  // namespace
