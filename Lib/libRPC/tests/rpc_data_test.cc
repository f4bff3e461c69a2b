// Data and Params: typed reads, ownership, copies and named reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libRPC.h"
#include "rpc_test_support.h"
#include "util_test_log.h"

namespace {

// Each typed read checks the type before the size. An int read of a string gives 0 with status
// -10007, and a string read of an int gives null with -10007. A Data that was only initialised
// gives -10008, and that failure is logged with the function name before the error text.
TEST(Data, TypedReadsCheckTypeAndSize) {
  utiltest::CapturedLog log;
  Data sInt, sText, sEmpty;
  libRPC_InitData(&sInt);
  libRPC_InitData(&sText);
  libRPC_InitData(&sEmpty);
  libRPC_SetDataInt(&sInt, -7);
  libRPC_SetDataString(&sText, "abc");
  int nStatus = 0, nLength = 0;
  EXPECT_EQ(libRPC_GetDataInt(&sInt, &nStatus), -7);
  EXPECT_EQ(nStatus, 1);
  EXPECT_STREQ(libRPC_GetDataString(&sText, &nLength, &nStatus), "abc");
  EXPECT_EQ(nLength, 3);
  EXPECT_EQ(libRPC_GetDataInt(&sText, &nStatus), 0);
  EXPECT_EQ(nStatus, -10007);
  EXPECT_EQ(libRPC_GetDataString(&sInt, nullptr, &nStatus), nullptr);
  EXPECT_EQ(nStatus, -10007);
  EXPECT_EQ(libRPC_GetDataInt(&sEmpty, &nStatus), 0);
  EXPECT_EQ(nStatus, -10008);
  EXPECT_NE(log.Text().find("libRPC_GetDataInt::" + rpctest::ErrorText(-10008)), std::string::npos);
  // The string Data keeps nSize 3, so a count of 2 no longer matches and the string read treats it
  // as having no value (-10008) rather than returning a shorter text.
  sText.nCount = 2;  // a count that disagrees with the size
  EXPECT_EQ(libRPC_GetDataString(&sText, nullptr, &nStatus), nullptr);
  EXPECT_EQ(nStatus, -10008);
  libRPC_FreeData(&sText);
}

// 0 and the codes above 22 are no value; the unused codes 10 to 15 and 22 are a value of
// another type to every read, whether a caller set them or a peer sent the type byte.
TEST(Data, UnusedTypeCodesAreAnotherTypeAndUnknownOnesNoValue) {
  // The two sources must agree. sSet gets the type code by hand, with nSize 4 and no payload.
  // sReceived comes from unpacking a lone type byte. For every code, all three reads must give the
  // same status from both, and the variant read must log it.
  struct Case {
    int nType;
    int nStatus;
  } const kCases[] = {{0, -10008},  {10, -10007}, {11, -10007},  {12, -10007}, {13, -10007},
                      {14, -10007}, {15, -10007}, {22, -10007}, {23, -10008}, {200, -10008}};
  for (const Case& c : kCases) {
    Data sSet, sReceived;
    libRPC_InitData(&sSet);
    sSet.nType = c.nType;
    sSet.nSize = 4;
    const char acItem[] = {static_cast<char>(c.nType)};
    // Only the type byte is offered, so for codes such as 0 or 200 the unpacker must not look for
    // a payload.
    ASSERT_EQ(libRPC_Message_UnpackData(acItem, 1, &sReceived), 1) << c.nType;
    for (Data* psData : {&sSet, &sReceived}) {
      const char* lpWhich = psData == &sSet ? "set" : "received";
      utiltest::CapturedLog log;
      int nStatus = 0;
      EXPECT_EQ(libRPC_GetDataInt(psData, &nStatus), 0);
      EXPECT_EQ(nStatus, c.nStatus) << c.nType << " " << lpWhich;
      EXPECT_EQ(libRPC_GetDataString(psData, nullptr, &nStatus), nullptr);
      EXPECT_EQ(nStatus, c.nStatus) << c.nType << " " << lpWhich;
      EXPECT_EQ(libRPC_GetDataVariant(psData, nullptr, &nStatus), nullptr);
      EXPECT_EQ(nStatus, c.nStatus) << c.nType << " " << lpWhich;
      EXPECT_NE(log.Text().find("libRPC_GetDataVariant::" + rpctest::ErrorText(c.nStatus)), std::string::npos)
          << c.nType << " " << lpWhich;
    }
    libRPC_FreeData(&sReceived);
  }
}

// Copies are deep. After each source is freed, the copies still hold "hello", the 5-byte block
// with its embedded zeros, and an empty string that reads back as "" rather than null.
TEST(Data, CopySurvivesTheSource) {
  const char kBlock[] = {1, 0, 2, 0, 3};
  Data sText, sVariant, sEmptyText, sCopy[3];
  libRPC_InitData(&sText);
  libRPC_InitData(&sVariant);
  libRPC_InitData(&sEmptyText);
  libRPC_SetDataString(&sText, "hello");
  libRPC_SetDataVariant(&sVariant, kBlock, sizeof kBlock);
  libRPC_SetDataString(&sEmptyText, "");
  libRPC_CopyData(&sCopy[0], &sText);
  libRPC_CopyData(&sCopy[1], &sVariant);
  libRPC_CopyData(&sCopy[2], &sEmptyText);
  libRPC_FreeData(&sText);
  libRPC_FreeData(&sVariant);
  libRPC_FreeData(&sEmptyText);
  EXPECT_STREQ(libRPC_GetDataString(&sCopy[0], nullptr, nullptr), "hello");
  int nSize = 0;
  void* pBlock = libRPC_GetDataVariant(&sCopy[1], &nSize, nullptr);
  ASSERT_EQ(nSize, 5);
  EXPECT_EQ(std::memcmp(pBlock, kBlock, 5), 0);
  EXPECT_STREQ(libRPC_GetDataString(&sCopy[2], nullptr, nullptr), "");
  for (Data& d : sCopy) libRPC_FreeData(&d);
}

// Freeing a scalar returns 1 and leaves the value readable (5 here). Freeing a list that never
// held anything also returns 1 and keeps nCount at 0.
TEST(Data, FreeOfScalarAndEmptyListDoNothing) {
  Data sInt;
  libRPC_InitData(&sInt);
  libRPC_SetDataInt(&sInt, 5);
  EXPECT_EQ(libRPC_FreeData(&sInt), 1);
  EXPECT_EQ(libRPC_GetDataInt(&sInt, nullptr), 5);
  Params sEmpty;
  libRPC_InitParams(&sEmpty);
  EXPECT_EQ(libRPC_FreeParams(&sEmpty), 1);
  EXPECT_EQ(sEmpty.nCount, 0);
}

// Parameters stay in insertion order, so "b" stays before "a". A second "b" is refused with
// -10080, logged with the name in PARAM=[...], and the list keeps 2 entries.
TEST(Params, KeepOrderAndRefuseDuplicatesAndLongNames) {
  utiltest::CapturedLog log;
  Params sList;
  libRPC_InitParams(&sList);
  EXPECT_EQ(libRPC_SetParam(&sList, "b", 2), 1);
  EXPECT_EQ(libRPC_SetParam(&sList, "a", "text"), 1);
  EXPECT_EQ(libRPC_SetParam(&sList, "b", "again"), -10080);
  EXPECT_NE(log.Text().find("libRPC_SetParam::" + rpctest::ErrorText(-10080) + " PARAM=[b]"), std::string::npos);
  ASSERT_EQ(sList.nCount, 2);
  EXPECT_STREQ(sList.psParamList[0].szName, "b");
  EXPECT_STREQ(sList.psParamList[1].szName, "a");

  Data sData;
  libRPC_InitData(&sData);
  libRPC_SetDataInt(&sData, 1);
  // A name of exactly 128 characters is accepted and one of 129 is refused with -10004, which
  // leaves the count at 3.
  EXPECT_EQ(libRPC_AddParam(&sList, std::string(128, 'n').c_str(), &sData), 1);
  EXPECT_EQ(libRPC_AddParam(&sList, std::string(129, 'm').c_str(), &sData), -10004);
  EXPECT_EQ(sList.nCount, 3);
  libRPC_FreeParams(&sList);
}

TEST(Params, NamedReads) {
  utiltest::CapturedLog log;
  Params sList;
  libRPC_InitParams(&sList);
  libRPC_SetParam(&sList, "count", 42);
  libRPC_SetParam(&sList, "name", "kim");
  char szBlock[3360];
  // Multiplying by 7 and truncating to char gives a block whose bytes are not a simple ramp.
  for (size_t i = 0; i < sizeof szBlock; ++i) szBlock[i] = static_cast<char>(i * 7);
  Data sVariant;
  libRPC_InitData(&sVariant);
  libRPC_SetDataVariant(&sVariant, szBlock, sizeof szBlock);
  libRPC_AddParam(&sList, "records", &sVariant);

  int nStatus = 0, nValue = 0;
  EXPECT_EQ(libRPC_GetParamInt(&sList, "count", &nStatus), 42);
  EXPECT_EQ(libRPC_GetParam(&sList, "count", &nValue, &nStatus), 42);
  EXPECT_EQ(nValue, 42);
  EXPECT_EQ(libRPC_GetParamInt(&sList, "name", &nStatus), 0);
  EXPECT_EQ(nStatus, -10007);
  EXPECT_EQ(libRPC_GetParamInt(&sList, "missing", &nStatus), 0);
  EXPECT_EQ(nStatus, -10009);
  EXPECT_NE(log.Text().find("libRPC_GetParamInt::" + rpctest::ErrorText(-10009) + " PARAM=[missing]"),
            std::string::npos);

  char szPart[336];
  std::memset(szPart, 0, sizeof szPart);
  // The buffer overload copies only sizeof szPart (336) bytes into szPart. It still returns a
  // pointer to the whole 3360-byte value, which is why both comparisons hold.
  void* pBlock = libRPC_GetParam(&sList, "records", szPart, sizeof szPart, &nStatus);
  EXPECT_EQ(nStatus, 1);
  EXPECT_EQ(std::memcmp(pBlock, szBlock, sizeof szBlock), 0);
  EXPECT_EQ(std::memcmp(szPart, szBlock, sizeof szPart), 0);

  Params sCopy;
  // The name read below comes from the copy after the source list is freed, so it depends on
  // CopyParams duplicating the strings.
  libRPC_CopyParams(&sCopy, &sList);
  libRPC_FreeParams(&sList);
  int nLength = 0;
  EXPECT_STREQ(libRPC_GetParamString(&sCopy, "name", &nLength, &nStatus), "kim");
  EXPECT_EQ(nLength, 3);
  libRPC_FreeParams(&sCopy);
}

TEST(DataDeathTest, NullArgumentStopsWithTheAssertionLine) {
  // The regex expects the library's assertion text with the file, a decimal line number and the
  // failed expression psData != NULL.
  EXPECT_DEATH(libRPC_InitData(nullptr), "ASSERT-DEBUGGING: FILE=\\[.*\\], LINE=\\[[0-9]+\\], EXP=\\[psData != NULL\\]");
}

}  // namespace
