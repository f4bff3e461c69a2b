// The hashed monitoring merge gives exactly the list of the pairwise merge, order included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "cti_monitor_merge.h"

namespace {

// Builds a zeroed record. The id goes into a 64-byte field, and the extension is "x" plus the
// first ten characters of the id. State and keep time are stored as little-endian 32-bit values.
cti::S_ADMIN_GET_AGENT_STATE_V1 Record(const std::string& strId, int nState, int nKeep) {
  cti::S_ADMIN_GET_AGENT_STATE_V1 r{};
  cti::PutText(r.szAgentID, 64, strId);
  cti::PutText(r.szExtension, 64, "x" + strId.substr(0, 10));
  cti::PutLE32(r.acCurrentState, nState);
  cti::PutLE32(r.acStateKeepTime, nKeep);
  return r;
}

// Renders each record as "id/state/keep " with a trailing space, so whole lists compare as one
// string.
std::string Describe(const cti::MonitorList& list) {
  std::string strOut;
  for (auto& r : list)
    strOut += cti::GetText(r.szAgentID, 64) + "/" + std::to_string(cti::GetLE32(r.acCurrentState)) + "/" +
              std::to_string(cti::GetLE32(r.acStateKeepTime)) + " ";
  return strOut;
}

TEST(CtiMerge, TheExampleOfTwoAnswers) {
  cti::MonitorList previous = {Record("A", 3, 10), Record("B", 4, 20)};
  cti::MonitorList fresh = {Record("B", 7, 21), Record("C", 3, 5)};
  cti::MergeMonitorList(previous, &fresh);
  // The fresh records B and C keep their order and values. A appears only in previous, so it is
  // appended with state and keep time zeroed. The previous B is not added a second time.
  EXPECT_EQ(Describe(fresh), "B/7/21 C/3/5 A/0/0 ");
}

// Seed 7 makes the 300 rounds repeatable. Ids a0 to a38 repeat often within lists of up to 29
// records. About one id in 40 fills all 64 bytes with no zero byte.
TEST(CtiMerge, HashedAndPairwiseAgreeOnRandomListsWithDuplicatesAndFullFields) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    auto id = [&] {
      int n = static_cast<int>(rng() % 40);
      if (n == 39) return std::string(64, 'F');  // fills its field: no terminator
      return "a" + std::to_string(n);
    };
    cti::MonitorList previous, fresh;
    for (int i = static_cast<int>(rng() % 30); i > 0; --i) previous.push_back(Record(id(), static_cast<int>(rng() % 20), i));
    for (int i = static_cast<int>(rng() % 30); i > 0; --i) fresh.push_back(Record(id(), static_cast<int>(rng() % 20), i));
    cti::MonitorList byHash = fresh, byPairs = fresh;
    cti::MergeMonitorList(previous, &byHash);
    cti::MergeMonitorListPairwise(previous, &byPairs);
    ASSERT_EQ(byHash.size(), byPairs.size()) << round;
    // memcmp over every record requires the two merges to agree on order and on every byte of each
    // record.
    ASSERT_EQ(0, std::memcmp(byHash.data(), byPairs.data(), byHash.size() * sizeof(byHash[0]))) << round;
  }
}

// Ids compare only up to their zero byte, so the previous A with trailing garbage is the same
// agent as the fresh A. Both merges keep one record.
TEST(CtiMerge, BytesAfterTheTerminatorDoNotMakeAnotherAgent) {
  cti::S_ADMIN_GET_AGENT_STATE_V1 a = Record("A", 3, 1);
  a.szAgentID[10] = 'z';  // garbage after the text's zero byte
  cti::MonitorList previous = {a};
  cti::MonitorList fresh = {Record("A", 4, 2)};
  cti::MonitorList byPairs = fresh;
  cti::MergeMonitorList(previous, &fresh);
  cti::MergeMonitorListPairwise(previous, &byPairs);
  EXPECT_EQ(fresh.size(), 1u);
  EXPECT_EQ(byPairs.size(), 1u);
}

TEST(CtiMerge, AnEmptyAnswerKeepsEveryoneWithoutState) {
  cti::MonitorList previous = {Record("A", 3, 10), Record("A", 5, 1), Record("B", 4, 20)};
  cti::MonitorList fresh;
  cti::MergeMonitorList(previous, &fresh);
  // With an empty answer every previous agent is appended with zeroed state. The second A
  // collapses into the first.
  EXPECT_EQ(Describe(fresh), "A/0/0 B/0/0 ");
}

}  // namespace
