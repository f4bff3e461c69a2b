// Reading answers without a session: the parameter shapes a server can send that the session
// tests do not reach, and queue values whose recorded size cannot be trusted.
#include "cti_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "libRPC.h"

namespace {

// Returns the raw bytes of one record, with the given id and state 3, as they sit inside a variant
// block.
std::string AdminRecord(const char* lpID) {
  cti::S_ADMIN_GET_AGENT_STATE_V1 r{};
  cti::PutText(r.szAgentID, sizeof r.szAgentID, lpID);
  cti::PutLE32(r.acCurrentState, 3);
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// One row: how the count and the record block are sent, how many records the block holds, and how
// many the reader must return.
struct ListCase {
  const char* name;
  int nDeclaredType;  // RPC_TYPE_INT, or RPC_TYPE_STRING for a count sent as text
  int nDeclared;
  int nBlockType;     // RPC_TYPE_VARIANT, or RPC_TYPE_STRING for records sent as text
  int nRecords;
  std::size_t nExpected;
};

// The count must be an int and the block a variant, otherwise nothing is read. The result is the
// smaller of the declared count and the records the block holds. For example, declared 1 with 3
// records gives 1, and declared 5 with none gives 0.
TEST(CtiReplies, MonitorListTakesOnlyWholeDeclaredRecordsOfTheRightTypes) {
  const ListCase cases[] = {
      {"both well formed", RPC_TYPE_INT, 2, RPC_TYPE_VARIANT, 2, 2},
      {"count as text", RPC_TYPE_STRING, 2, RPC_TYPE_VARIANT, 2, 0},
      {"records as text", RPC_TYPE_INT, 2, RPC_TYPE_STRING, 2, 0},
      {"count of zero", RPC_TYPE_INT, 0, RPC_TYPE_VARIANT, 2, 0},
      {"fewer declared", RPC_TYPE_INT, 1, RPC_TYPE_VARIANT, 3, 1},
      {"no records at all", RPC_TYPE_INT, 5, RPC_TYPE_VARIANT, 0, 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string strBlock;
    for (int i = 0; i < c.nRecords; ++i) strBlock += AdminRecord(("A" + std::to_string(i)).c_str());
    Params sOut;
    libRPC_InitParams(&sOut);
    if (c.nDeclaredType == RPC_TYPE_INT)
      libRPC_SetParam(&sOut, "iNumOfList", c.nDeclared);
    else
      libRPC_SetParam(&sOut, "iNumOfList", std::to_string(c.nDeclared).c_str());
    Data sBlock;
    libRPC_InitData(&sBlock);
    if (c.nBlockType == RPC_TYPE_VARIANT)
      libRPC_SetDataVariant(&sBlock, strBlock.data(), static_cast<int>(strBlock.size()));
    else
      libRPC_SetDataString(&sBlock, "A0");
    libRPC_AddParam(&sOut, "varAgentList", &sBlock);

    const cti::MonitorList list = cti::ReadMonitorList("test", &sOut);
    ASSERT_EQ(list.size(), c.nExpected);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Records come back in block order, so the i-th has id "A" + i and the state 3 that
      // AdminRecord wrote.
      EXPECT_EQ(cti::GetText(list[i].szAgentID, sizeof list[i].szAgentID), "A" + std::to_string(i));
      EXPECT_EQ(cti::GetLE32(list[i].acCurrentState), 3);
    }
    libRPC_FreeParams(&sOut);
  }
}

// A monitoring answer read with room for the previous list: merging the previous list in
// appends the gone agents behind the fresh records without moving them.
TEST(CtiReplies, MonitorListReadWithRoomTakesTheMergeInPlace) {
  std::string strBlock = AdminRecord("A0") + AdminRecord("A1");
  Params sOut;
  libRPC_InitParams(&sOut);
  libRPC_SetParam(&sOut, "iNumOfList", 2);
  Data sBlock;
  libRPC_InitData(&sBlock);
  libRPC_SetDataVariant(&sBlock, strBlock.data(), static_cast<int>(strBlock.size()));
  libRPC_AddParam(&sOut, "varAgentList", &sBlock);
  // Three previous agents, B0 to B2, none of them in the answer, so all three are appended.
  cti::MonitorList previous(3);
  for (int i = 0; i < 3; ++i)
    cti::PutText(previous[i].szAgentID, sizeof previous[i].szAgentID, "B" + std::to_string(i));

  // The third argument reserves room for previous.size() more records. The merge can then append
  // A0, A1 + B0..B2 = 5 records without moving the vector's storage, as the pointer check shows.
  cti::MonitorList fresh = cti::ReadMonitorList("test", &sOut, previous.size());
  const cti::S_ADMIN_GET_AGENT_STATE_V1* pBefore = fresh.data();
  cti::MergeMonitorList(previous, &fresh);
  ASSERT_EQ(fresh.size(), 5u);
  EXPECT_EQ(fresh.data(), pBefore);
  EXPECT_EQ(cti::GetText(fresh[1].szAgentID, sizeof fresh[1].szAgentID), "A1");
  EXPECT_EQ(cti::GetText(fresh[4].szAgentID, sizeof fresh[4].szAgentID), "B2");
  libRPC_FreeParams(&sOut);
}

// The block holds 16 little-endian figures, 100 to 115, and the reader fills 15. A 60-byte variant
// gives exactly 15 and 64 bytes still gives 15. A 10-byte one gives 100 and 101 whole plus two
// bytes of 102. A zero or negative size gives all zeros. A non-variant returns false and writes
// nothing.
TEST(CtiReplies, QueueFiguresFromAVariantOnlyAndNeverPastItsBytes) {
  char acBlock[64];
  for (int i = 0; i < 16; ++i) cti::PutLE32(acBlock + 4 * i, 100 + i);
  struct Case {
    const char* name;
    int nSize;          // recorded size of the variant; negative: a corrupt Data
    bool bVariant;
    bool bRead;
    int nWholeFigures;  // figures taken from the bytes, the rest 0
  };
  const Case cases[] = {
      {"exact", 60, true, true, 15},  {"longer", 64, true, true, 15},  {"short", 10, true, true, 2},
      {"empty", 0, true, true, 0},    {"negative size", -8, true, true, 0}, {"a number", 4, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data sValue;
    libRPC_InitData(&sValue);
    if (c.bVariant) {
      // SetDataVariant gets a size that is never negative. The recorded size is then overwritten
      // to model a corrupt Data.
      libRPC_SetDataVariant(&sValue, acBlock, c.nSize < 0 ? 0 : c.nSize);
      sValue.nSize = c.nSize;
    } else {
      libRPC_SetDataInt(&sValue, 7);
    }
    std::int32_t anFigures[15];
    // The -1 sentinel shows which entries the reader wrote. Entries it left alone stay -1, as in
    // the non-variant case.
    for (auto& n : anFigures) n = -1;
    EXPECT_EQ(cti::ReadQueueFigures(&sValue, anFigures), c.bRead);
    for (int i = 0; i < 15; ++i) {
      const std::int32_t nExpected = !c.bRead ? -1 : i < c.nWholeFigures ? 100 + i : 0;
      if (c.nSize == 10 && i == 2) {
        // Two of the third figure's four bytes are present, so it takes those bytes with the upper
        // two zero; for 102 the result is still 102.
        EXPECT_EQ(anFigures[i], 102 & 0xFFFF) << "a torn figure keeps its bytes, the rest zero";
      } else {
        EXPECT_EQ(anFigures[i], nExpected) << i;
      }
    }
    // Restores the size that SetDataVariant actually allocated before freeing, so the free sees a
    // consistent Data.
    if (c.bVariant) sValue.nSize = c.nSize < 0 ? 0 : c.nSize;
    libRPC_FreeData(&sValue);
  }
}

}  // namespace
