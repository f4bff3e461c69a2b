// The serving end byte by byte, through a plain socket: framing, bad headers, exact replies.
#include <gtest/gtest.h>

#include <atomic>

#include "CLibRPC_Server.h"
#include "rpc_server_frame.h"
#include "rpc_session.h"
#include "server_test_util.h"

namespace {

using rpcserver::CLibRPC_Server;
using servertest::Packed;
using servertest::RawClient;

// Lays out a 24-byte header: STX at 0, version at 6, class and kind at 10 and 11, transaction at
// 12, result at 16 and body length at 20. Bytes 2 to 5 stay zero.
std::string Header(unsigned short usSTX, char cClass, char cKind, int nTransaction, int nResult, int nBody) {
  std::string s(24, '\0');
  rpc::PutU16(s.data(), usSTX);
  rpc::PutU32(s.data() + 6, rpc::kVersion);
  s[10] = cClass;
  s[11] = cKind;
  rpc::PutU32(s.data() + 12, static_cast<std::uint32_t>(nTransaction));
  rpc::PutU32(s.data() + 16, static_cast<std::uint32_t>(nResult));
  rpc::PutU32(s.data() + 20, static_cast<std::uint32_t>(nBody));
  return s;
}

// Packs a property get with result 0 and returns it as a string.
std::string GetRequest(const char* lpName, int nTransaction) {
  int nLength = 0;
  char* p = libRPC_Message_PackProperty(nullptr, 'G', lpName, nullptr, nTransaction, 0, &nLength);
  return Packed(p, nLength);
}

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server_.SetScript(servertest::kServerScript), 1);
    ASSERT_EQ(server_.Listen("127.0.0.1", 0), 1);
    ASSERT_EQ(server_.Start(), 1);
  }
  CLibRPC_Server server_;
};

TEST_F(WireTest, PropertyReplyIsExactlyTheDeclaredValueWithTheRequestsResult) {
  RawClient client(server_.GetPort());
  ASSERT_TRUE(client.bConnected);
  std::string strRequest = GetRequest("NAME", 77);
  // Overwrites the packed request's result field at byte 16.
  rpc::PutU32(strRequest.data() + 16, 12345);  // a result field in the request comes back as is
  client.Send(strRequest);
  // Body length 14 = a 2-byte name length, "NAME", a 5-byte value prefix and the 3 text bytes.
  std::string strExpected = Header(3, 'P', 'R', 77, 12345, 2 + 4 + 5 + 3) + std::string("\0\x04NAME", 6) +
                            std::string("\x08\0\0\0\x03kim", 8);
  EXPECT_EQ(client.ReadMessage(), strExpected);
}

TEST_F(WireTest, BytesArrivingOneByOneStillMakeOneRequest) {
  RawClient client(server_.GetPort());
  std::string strRequest = GetRequest("COUNT", 5);
  // One byte per send with a pause in between, so the frame reader sees many partial pieces.
  for (char c : strRequest) {
    client.Send(std::string(1, c));
    usleep(500);
  }
  std::string strReply = client.ReadMessage();
  // 24 header + 2 name length + 5 bytes of "COUNT" + 5 value bytes.
  ASSERT_EQ(strReply.size(), 24u + 2 + 5 + 5);
  EXPECT_EQ(strReply.substr(strReply.size() - 5), std::string("\x03\0\0\0\x07", 5));
}

TEST_F(WireTest, BadStxSkipsItsHeaderAndTheConnectionGoesOn) {
  RawClient client(server_.GetPort());
  // Only the 24 bytes of the bad header are skipped, so the request sent in the same piece is
  // still framed.
  client.Send(Header(2, 'P', 'G', 1, 0, 0) + GetRequest("COUNT", 9));
  std::string strReply = client.ReadMessage();
  ASSERT_GE(strReply.size(), 24u);
  EXPECT_EQ(rpc::GetU32(strReply.data() + 12), 9u) << "the request after the bad header is answered";
}

TEST_F(WireTest, BodyLengthBeyondTheBoundOrNegativeEndsTheConnection) {
  // Both one past the maximum and a negative length break the stream, and the server closes that
  // connection.
  for (int nBody : {rpc::kMaxBodyLength + 1, -1}) {
    RawClient client(server_.GetPort());
    client.Send(Header(3, 'P', 'G', 1, 0, nBody));
    EXPECT_TRUE(client.ClosedByPeer()) << nBody;
  }
  // A fresh connection is still served after the broken ones.
  RawClient client(server_.GetPort());
  client.Send(GetRequest("COUNT", 3));
  EXPECT_EQ(client.ReadMessage().size(), 36u) << "the server itself carries on";
}

TEST_F(WireTest, SetPropertyWithoutHandlerIsAcknowledgedWithNoAccess) {
  RawClient client(server_.GetPort());
  Data sValue;
  libRPC_InitData(&sValue);
  libRPC_SetDataString(&sValue, "x");
  int nLength = 0;
  char* p = libRPC_Message_PackProperty(nullptr, 'S', "NAME", &sValue, 4, 0, &nLength);
  libRPC_FreeData(&sValue);
  client.Send(Packed(p, nLength));
  // The ack has an empty body. NAME is declared but has no set handler, which gives NO_ACCESS.
  EXPECT_EQ(client.ReadMessage(), Header(3, 'P', 'A', 4, RPC_ERR_NO_ACCESS, 0));
}

TEST(WireSetTest, SetPropertyHandlerSeesTheValueAndItsResultIsAcknowledged) {
  CLibRPC_Server server;
  ASSERT_EQ(server.SetScript(servertest::kServerScript), 1);
  std::string strSeen;
  ASSERT_EQ(server.OnPropertySet("NAME",
                                 [&](const rpcserver::Request& sRequest, Data* psValue) {
                                   strSeen = libRPC_GetDataString(psValue, nullptr, nullptr);
                                   // For transaction 8 this returns 108, which comes back as the
                                   // ack's result.
                                   return sRequest.nTransactionId + 100;
                                 }),
            1);
  ASSERT_EQ(server.Listen("127.0.0.1", 0), 1);
  ASSERT_EQ(server.Start(), 1);
  RawClient client(server.GetPort());
  Data sValue;
  libRPC_InitData(&sValue);
  libRPC_SetDataString(&sValue, "park");
  int nLength = 0;
  char* p = libRPC_Message_PackProperty(nullptr, 'S', "NAME", &sValue, 8, 0, &nLength);
  libRPC_FreeData(&sValue);
  client.Send(Packed(p, nLength));
  EXPECT_EQ(client.ReadMessage(), Header(3, 'P', 'A', 8, 108, 0));
  // Stopped before strSeen is read, so the loop thread has finished by then.
  server.Stop();
  EXPECT_EQ(strSeen, "park");
}

TEST_F(WireTest, UndeclaredNamesGetTheNotFoundCodes) {
  RawClient client(server_.GetPort());
  int nLength = 0;
  char* p = libRPC_Message_PackMethod(nullptr, 'C', "Ghost", nullptr, nullptr, nullptr, 6, 0, &nLength);
  client.Send(Packed(p, nLength));
  std::string strReply = client.ReadMessage();
  ASSERT_GE(strReply.size(), 24u);
  EXPECT_EQ(static_cast<int>(rpc::GetU32(strReply.data() + 16)), RPC_ERR_NO_METHOD);
  client.Send(GetRequest("GHOST", 7));
  strReply = client.ReadMessage();
  ASSERT_GE(strReply.size(), 24u);
  EXPECT_EQ(static_cast<int>(rpc::GetU32(strReply.data() + 16)), RPC_ERR_NO_PROPERTY);
}

TEST_F(WireTest, MalformedRequestIsDroppedAndTheNextOneAnswered) {
  RawClient client(server_.GetPort());
  // A name length of 200 cannot be: the request is not answered, the stream stays framed.
  std::string strBad = Header(3, 'P', 'G', 1, 0, 2) + std::string("\0\xC8", 2);
  // Both are sent in one piece. The malformed request's body length of 2 is consistent, so framing
  // carries on to the next request.
  client.Send(strBad + GetRequest("COUNT", 2));
  std::string strReply = client.ReadMessage();
  ASSERT_GE(strReply.size(), 24u);
  EXPECT_EQ(rpc::GetU32(strReply.data() + 12), 2u);
}

// By default an event fired by a handler follows its reply; asked to, it goes ahead of it.
TEST(WireOrderTest, EventFiredByAHandlerFollowsTheReplyOrGoesAheadOfIt) {
  const struct {
    bool bAhead;
    const char* lpFirst;
    const char* lpSecond;
  } kCases[] = {{false, "MR", "EF"}, {true, "EF", "MR"}};
  for (const auto& c : kCases) {
    CLibRPC_Server server;
    ASSERT_EQ(server.SetScript(servertest::kServerScript), 1);
    ASSERT_EQ(server.OnMethod("Nothing",
                              [&](const rpcserver::Request& sRequest, Params*, Data* psReturn, Params*) {
                                // Fired from inside the handler on the loop thread. With bAhead
                                // false it is staged behind the reply; with bAhead true it is
                                // queued ahead of it.
                                EXPECT_GT(server.FireEvent(sRequest.nClientId, "OnServerOnly", nullptr, 0, c.bAhead),
                                          0);
                                libRPC_SetDataInt(psReturn, 1);
                                return 1;
                              }),
              1);
    ASSERT_EQ(server.Listen("127.0.0.1", 0), 1);
    ASSERT_EQ(server.Start(), 1);
    RawClient client(server.GetPort());
    int nLength = 0;
    char* p = libRPC_Message_PackMethod(nullptr, 'C', "Nothing", nullptr, nullptr, nullptr, 1, 0, &nLength);
    client.Send(Packed(p, nLength));
    std::string strFirst = client.ReadMessage();
    std::string strSecond = client.ReadMessage();
    ASSERT_GE(strFirst.size(), 24u);
    ASSERT_GE(strSecond.size(), 24u);
    EXPECT_EQ(strFirst.substr(10, 2), c.lpFirst) << c.bAhead;
    EXPECT_EQ(strSecond.substr(10, 2), c.lpSecond) << c.bAhead;
  }
}

TEST(FrameReaderTest, CutsMessagesAndRefusesABrokenStream) {
  rpcserver::FrameReader reader;
  std::string strMessage;
  std::string strOne = Header(3, 'H', 'H', 0, 0, 0);
  std::string strTwo = Header(3, 'P', 'G', 1, 0, 3) + "abc";
  std::string strAll = strOne + strTwo + Header(7, 'H', 'H', 0, 0, 0) + Header(3, 'H', 'H', 0, 0, -5);
  // 30 bytes are one whole 24-byte header plus 6 bytes of the next message.
  reader.Feed(strAll.data(), 30);
  EXPECT_EQ(reader.Next(&strMessage), rpcserver::FrameReader::kMessage);
  EXPECT_EQ(strMessage, strOne);
  EXPECT_EQ(reader.Next(&strMessage), rpcserver::FrameReader::kNeedMore);
  reader.Feed(strAll.data() + 30, static_cast<int>(strAll.size()) - 30);
  EXPECT_EQ(reader.Next(&strMessage), rpcserver::FrameReader::kMessage);
  EXPECT_EQ(strMessage, strTwo);
  EXPECT_EQ(reader.Next(&strMessage), rpcserver::FrameReader::kBadSTX);
  // The body length of -5 breaks the stream and clears the buffer.
  EXPECT_EQ(reader.Next(&strMessage), rpcserver::FrameReader::kBadLength);
  EXPECT_EQ(reader.BadLength(), -5);
  reader.Feed(strOne.data(), 24);
  // Once the stream is broken, even a well-formed header is refused.
  EXPECT_EQ(reader.Next(&strMessage), rpcserver::FrameReader::kBadLength) << "nothing after a broken header";
}

}  // namespace
