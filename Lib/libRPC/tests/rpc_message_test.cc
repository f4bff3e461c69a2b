// The message format: exact bytes of packed messages, round trips of every type, and received
// bytes that must be refused without reading or writing outside the buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libRPC.h"
#include "rpc_test_support.h"
#include "util_test_log.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The length is read through a pointer because the packer that fills it is evaluated in the
// same call.
Bytes Take(char* lpBuffer, const int* pnLength) {
  // The packer's buffer is released here with std::free once its bytes are copied, so callers must
  // not free it again.
  Bytes bytes(lpBuffer, lpBuffer + *pnLength);
  std::free(lpBuffer);
  return bytes;
}

// Builds the 24-byte header. It has 10 fixed bytes, the class at offset 10 and the kind at offset
// 11, then the transaction, result and body length as big-endian 32-bit values at offsets 12, 16
// and 20.
Bytes Header(char cClass, char cKind, int nTransaction, int nResult, int nBody) {
  auto be32 = [](int v) {
    unsigned u = static_cast<unsigned>(v);
    return Bytes{static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                 static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  };
  Bytes h{0x00, 0x03, 0, 0, 0, 0, 0x00, 0x0F, 0x46, 0x28, static_cast<unsigned char>(cClass),
          static_cast<unsigned char>(cKind)};
  for (int v : {nTransaction, nResult, nBody}) {
    Bytes b = be32(v);
    h.insert(h.end(), b.begin(), b.end());
  }
  return h;
}

TEST(Message, HeaderOnlyMessages) {
  int nLength = 0;
  // With no parameters the event message is the header alone: body length 0, with the result
  // -10029 carried in the header.
  Bytes ack = Take(libRPC_Message_PackEvent(nullptr, 'A', "OnRing", nullptr, 77, -10029, &nLength), &nLength);
  EXPECT_EQ(ack, Header('E', 'A', 77, -10029, 0));
}

TEST(Message, GetPropertyOfFourteenCharacters) {
  int nLength = 0;
  Bytes msg = Take(libRPC_Message_PackProperty(nullptr, 'G', "SATTR_GROUP_ID", nullptr, 5, 0, &nLength), &nLength);
  // The total is 24 header bytes, a 2-byte name length and the 14 name bytes, which makes 40 with
  // a body of 16.
  ASSERT_EQ(nLength, 40);
  Bytes expected = Header('P', 'G', 5, 0, 16);
  expected.insert(expected.end(), {0x00, 0x0E});
  for (char c : std::string("SATTR_GROUP_ID")) expected.push_back(static_cast<unsigned char>(c));
  EXPECT_EQ(msg, expected);
}

TEST(Message, LoginCallCarriesThreeTextsInOrder) {
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strID", "agent01");
  libRPC_SetParam(&sIn, "strPassword", "pw");
  libRPC_SetParam(&sIn, "strExtension", "3001");
  int nLength = 0;
  Bytes msg = Take(libRPC_Message_PackMethod(nullptr, 'C', "Login", nullptr, &sIn, nullptr, 1, 0, &nLength), &nLength);
  libRPC_FreeParams(&sIn);
  const int a = 7, b = 2, c = 4;
  // Each parameter costs a 2-byte name length plus 1 type byte (the 3), the name, a 4-byte value
  // length and the value. strID gives 3+5+4+7=19, and the whole message is 28+5+19+20+23=95 bytes.
  ASSERT_EQ(nLength, 28 + 5 + (3 + 5 + 4 + a) + (3 + 11 + 4 + b) + (3 + 12 + 4 + c));
  Bytes expected = Header('M', 'C', 1, 0, nLength - 24);
  auto put = [&expected](const std::string& s) { expected.insert(expected.end(), s.begin(), s.end()); };
  expected.insert(expected.end(), {0, 5});
  put("Login");
  expected.insert(expected.end(), {0, 3});
  const std::pair<std::string, std::string> params[] = {
      {"strID", "agent01"}, {"strPassword", "pw"}, {"strExtension", "3001"}};
  for (const auto& [name, value] : params) {
    expected.insert(expected.end(), {0, static_cast<unsigned char>(name.size())});
    put(name);
    // Type 0x08 marks a string, and its length follows as 4 big-endian bytes. Only the low byte is
    // nonzero because every value here is shorter than 256.
    expected.insert(expected.end(), {0x08, 0, 0, 0, static_cast<unsigned char>(value.size())});
    put(value);
  }
  EXPECT_EQ(msg, expected);
}

TEST(Message, ScalarAndVariantItems) {
  char szItem[16];
  Data sData;
  libRPC_InitData(&sData);
  libRPC_SetDataInt(&sData, -10029);
  ASSERT_EQ(libRPC_Message_PackData(szItem, &sData), 5);
  // An int item is type 3 followed by 4 big-endian bytes; -10029 is 0xFFFFD8D3.
  EXPECT_EQ(Bytes(szItem, szItem + 5), (Bytes{0x03, 0xFF, 0xFF, 0xD8, 0xD3}));
  sData.nType = RPC_TYPE_DOUBLE;
  sData.nSize = 8;
  sData.value.d = 1.0;
  ASSERT_EQ(libRPC_Message_PackData(szItem, &sData), 9);
  // A double is type 5 followed by its 8 IEEE-754 bytes, most significant first, and 1.0 gives 3F
  // F0 and six zeros.
  EXPECT_EQ(Bytes(szItem, szItem + 9), (Bytes{0x05, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));

  std::string block(3360, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i);
  libRPC_SetDataVariant(&sData, block.data(), static_cast<int>(block.size()));
  std::vector<char> wire(5 + block.size());
  ASSERT_EQ(libRPC_Message_PackData(wire.data(), &sData), 3365);
  // A variant is type 9, a 4-byte length (3360 is 0x0D20) and the raw bytes, 3365 bytes in all.
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 5), (Bytes{0x09, 0x00, 0x00, 0x0D, 0x20}));
  EXPECT_EQ(std::string(wire.begin() + 5, wire.end()), block);
  libRPC_FreeData(&sData);
}

// Every type packs and unpacks to the same value; arrays travel element by element.
TEST(Message, EveryTypeRoundTrips) {
  Params sOut;
  libRPC_InitParams(&sOut);
  // Builds each Data by hand so any type code can be set. Pointer payloads get size+1 zeroed bytes
  // from calloc, so a zero follows the copied bytes.
  auto add = [&sOut](const char* name, int type, int count, int size, const void* bytes, long long scalar) {
    Data d;
    libRPC_InitData(&d);
    d.nType = type;
    d.nCount = count;
    d.nSize = size;
    if (bytes != nullptr) {
      d.value.p = std::calloc(static_cast<size_t>(size) + 1, 1);
      std::memcpy(d.value.p, bytes, static_cast<size_t>(size));
    } else {
      d.value.l = scalar;
    }
    libRPC_AddParam(&sOut, name, &d);
  };
  short shorts[] = {1, -2, 300};
  int ints[] = {-1, 65536};
  long long longs[] = {0x0102030405060708LL};
  double doubles[] = {3.25, -0.5};
  add("c", 1, 1, 1, nullptr, 'q');
  add("s", 2, 1, 2, nullptr, -3);
  add("i", 3, 1, 4, nullptr, 123456);
  add("l", 4, 1, 8, nullptr, -1234567890123LL);
  // For types 6 to 8 the count equals the byte size. For arrays 17 to 21 the count is elements and
  // the size is bytes, for example 3 shorts in 6 bytes. The variant's count is 0.
  add("n", 6, 4, 4, "0042", 0);
  add("x", 7, 5, 5, "ab   ", 0);
  add("str", 8, 3, 3, "abc", 0);
  add("v", 9, 0, 3, "\x01\x00\x02", 0);
  add("ca", 17, 3, 3, "a\0b", 0);
  add("sa", 18, 3, 6, shorts, 0);
  add("ia", 19, 2, 8, ints, 0);
  add("la", 20, 1, 8, longs, 0);
  add("da", 21, 2, 16, doubles, 0);
  Data sReturn;
  libRPC_InitData(&sReturn);
  libRPC_SetDataInt(&sReturn, 9);
  int nLength = 0;
  // A reply ('R') carries the return value and only the out list, with transaction 3 and result 1.
  char* lpMessage = libRPC_Message_PackMethod(nullptr, 'R', "M", &sReturn, nullptr, &sOut, 3, 1, &nLength);
  RPCHeader sHeader;
  char szName[129];
  Data sGotReturn;
  Params sGotIn, sGotOut;
  ASSERT_EQ(libRPC_Message_UnpackMethod(lpMessage, nLength, &sHeader, szName, &sGotReturn, &sGotIn, &sGotOut), 1);
  std::free(lpMessage);
  EXPECT_EQ(sHeader.nBodyLength, nLength - 24);
  EXPECT_EQ(sHeader.nResult, 1);
  EXPECT_STREQ(szName, "M");
  EXPECT_EQ(libRPC_GetDataInt(&sGotReturn, nullptr), 9);
  ASSERT_EQ(sGotOut.nCount, sOut.nCount);
  for (int i = 0; i < sOut.nCount; ++i) {
    const Data& want = sOut.psParamList[i].sData;
    const Data& got = sGotOut.psParamList[i].sData;
    EXPECT_STREQ(sGotOut.psParamList[i].szName, sOut.psParamList[i].szName);
    EXPECT_EQ(got.nType, want.nType) << i;
    EXPECT_EQ(got.nSize, want.nSize) << i;
    EXPECT_EQ(got.nCount, want.nCount) << i;
    // Types up to 5 keep their value inside the union, so nSize bytes of the union are compared.
    // Other types are compared through their pointers.
    if (want.nType <= 5)
      EXPECT_EQ(std::memcmp(&got.value, &want.value, static_cast<size_t>(want.nSize)), 0) << i;
    else
      EXPECT_EQ(std::memcmp(got.value.p, want.value.p, static_cast<size_t>(want.nSize)), 0) << i;
  }
  libRPC_FreeParams(&sOut);
  libRPC_FreeParams(&sGotOut);
}

struct Received {
  std::vector<char> bytes;
  explicit Received(Bytes b) : bytes(b.begin(), b.end()) {}
  // Unpacks into locals and frees the outputs, so only the result code (and optionally the name)
  // comes back.
  int Unpack(std::string* lpName = nullptr) {
    RPCHeader h;
    char szName[129];
    Data r;
    Params in, out;
    int n = libRPC_Message_UnpackMethod(bytes.data(), static_cast<int>(bytes.size()), &h, szName, &r, &in, &out);
    if (lpName != nullptr) *lpName = szName;
    libRPC_FreeData(&r);
    libRPC_FreeParams(&in);
    libRPC_FreeParams(&out);
    return n;
  }
};

// Wraps a body in a reply header for transaction 1 with result 1, setting the body length from the
// body's size.
Bytes ReplyWithBody(const Bytes& body) {
  Bytes msg = Header('M', 'R', 1, 1, static_cast<int>(body.size()));
  msg.insert(msg.end(), body.begin(), body.end());
  return msg;
}

TEST(Message, ExtraByteIsReportedAfterDecoding) {
  utiltest::CapturedLog log;
  std::string name;
  // The name "M", an int return of 1 and an empty list are decoded first, and then the stray 0xEE
  // remains. So the name is filled in, the result is -10999, and the log names the method.
  Received r(ReplyWithBody({0, 1, 'M', 0x03, 0, 0, 0, 1, 0, 0, 0xEE}));
  EXPECT_EQ(r.Unpack(&name), -10999);
  EXPECT_EQ(name, "M");
  EXPECT_NE(log.Text().find("libRPC_Message_UnpackMethod::Buffer size not matched ! METHOD=[M]"), std::string::npos);
}

TEST(Message, MalformedElementsAreRefused) {
  Bytes longName{0, 129};
  longName.insert(longName.end(), 129, 'n');
  longName.insert(longName.end(), {0x10, 0, 0});
  struct Case {
    const char* what;
    Bytes body;
  } cases[] = {
      {"name over 128 bytes", longName},
      {"name past the end", {0, 9, 'M'}},
      {"zero byte inside a name", {0, 2, 'M', 0, 0x10, 0, 0}},
      {"length past the end", {0, 1, 'M', 0x08, 0, 0, 0, 9, 'a', 0, 0}},
      {"negative length", {0, 1, 'M', 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
      {"short array of 3 bytes", {0, 1, 'M', 0x12, 0, 0, 0, 3, 1, 2, 3, 0, 0}},
      {"scalar cut short", {0, 1, 'M', 0x04, 1, 2}},
      {"negative list count", {0, 1, 'M', 0x10, 0xFF, 0xFF}},
      {"parameter cut short", {0, 1, 'M', 0x10, 0, 1, 0, 1, 'p'}},
      {"list count missing", {0, 1, 'M', 0x10}},
  };
  // Each body breaks one rule in its element encoding, and every one must be refused with -10019
  // instead of being read past its end.
  for (Case& c : cases) EXPECT_EQ(Received(ReplyWithBody(c.body)).Unpack(), -10019) << c.what;
  Bytes shortHeader = Header('M', 'R', 1, 1, 0);
  // Cutting the header to 20 bytes, short of the 24 needed, must also be refused with -10019.
  shortHeader.resize(20);
  EXPECT_EQ(Received(shortHeader).Unpack(), -10019);
}

TEST(Message, DuplicateParameterIsSkipped) {
  utiltest::CapturedLog log;
  RPCHeader h;
  char szName[129];
  Params in;
  Bytes msg = Header('E', 'F', 4, 0, 0);
  Bytes body{0, 2, 'O', 'n', 0, 2, 0, 1, 'a', 0x03, 0, 0, 0, 1, 0, 1, 'a', 0x03, 0, 0, 0, 2};
  msg.insert(msg.end(), body.begin(), body.end());
  // The header was built with body length 0, so its low byte is patched to the real body size (22)
  // once the body is known.
  msg[23] = static_cast<unsigned char>(body.size());
  std::vector<char> bytes(msg.begin(), msg.end());
  // Both parameters are named "a". The first (value 1) is kept and the second skipped, the unpack
  // still succeeds, and the duplicate is logged with -10080 and the event name.
  ASSERT_EQ(libRPC_Message_UnpackEvent(bytes.data(), static_cast<int>(bytes.size()), &h, szName, &in), 1);
  ASSERT_EQ(in.nCount, 1);
  EXPECT_EQ(libRPC_GetParamInt(&in, "a", nullptr), 1);
  EXPECT_NE(log.Text().find("libRPC_Message_UnpackEvent::" + rpctest::ErrorText(-10080) + " METHOD=[On]"),
            std::string::npos);
  libRPC_FreeParams(&in);
}

TEST(Message, UnknownTypeCodeIsTheTypeByteAlone) {
  Data d;
  const char item[] = {0x0C, 0x55};
  // Type 12 is unused, so the item is the type byte alone. The following 0x55 is not read as a
  // payload and nSize stays 0.
  EXPECT_EQ(libRPC_Message_UnpackData(item, 2, &d), 1);
  EXPECT_EQ(d.nType, 12);
  EXPECT_EQ(d.nSize, 0);
}

}  // namespace
