// The agent table: directory load, monitoring events and the summary counters.
#include <gtest/gtest.h>

#include "agents/agent_state.h"

namespace vantrik {
namespace {

RAgentState Row(const char* id, const char* ext = "3000") {
  RAgentState r;
  r.AgentId = id;
  r.AgentName = "name";
  r.GroupId = "10";
  r.GroupName = "group";
  r.Extension = ext;
  r.State = 5;     // a loader's leftovers must not survive
  r.KeepTime = 9;
  return r;
}

TEST(AgentTableTest, LoadNumbersTheRowsAndStartsThemLoggedOut) {
  AgentTable table;
  // Each row carries State 5 and KeepTime 9, and Load must reset both to 0.
  table.Load({Row("a1"), Row("a2"), Row("a3")});
  ASSERT_EQ(table.AgentCount(), 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(table.Entry(k).Seq, k);
    EXPECT_EQ(table.Entry(k).State, 0);
    EXPECT_EQ(table.Entry(k).KeepTime, 0);
  }
  EXPECT_EQ(table.Entry(3).AgentId, "a3");
  // Loading an empty list clears the entries of the previous load.
  table.Load({});
  EXPECT_EQ(table.AgentCount(), 0);
}

TEST(AgentTableTest, TakesNoMoreRowsThanItHasRoomFor) {
  std::vector<RAgentState> rows;
  // Row i gets ID a<i>, so the last entry kept, number 101, is the row with index 100.
  for (int i = 0; i < 150; ++i) rows.push_back(Row(("a" + std::to_string(i)).c_str()));
  AgentTable table;
  table.Load(rows);
  ASSERT_EQ(table.AgentCount(), kAgentTableSize);
  EXPECT_EQ(table.Entry(kAgentTableSize).AgentId, "a100");
}

TEST(AgentTableTest, AnEventUpdatesTheFirstEntryOfItsAgentOnly) {
  AgentTable table;
  // a100 appears twice, and Apply stops at the first match.
  table.Load({Row("a100", "1"), Row("b7", "2"), Row("a100", "3")});
  ConsoleState state;
  // The braces fill agentId, extension, state and keepTime in the order they are declared.
  EXPECT_TRUE(table.Apply({"a100", "4100", 11, 75}, &state));
  EXPECT_EQ(table.Entry(1).Extension, "4100");
  EXPECT_EQ(table.Entry(1).State, 11);
  EXPECT_EQ(table.Entry(1).KeepTime, 75);
  EXPECT_EQ(table.Entry(3).Extension, "3") << "a duplicate ID keeps its directory values";
  EXPECT_EQ(table.Entry(3).State, 0);
  // IDs compare exactly: no case folding, no trimming.
  EXPECT_TRUE(table.Apply({"A100", "x", 3, 1}, &state));
  EXPECT_TRUE(table.Apply({"a100 ", "x", 3, 1}, &state));
  EXPECT_EQ(table.Entry(1).Extension, "4100");
  // An agent outside the directory changes nothing but still asks for a redraw.
  EXPECT_TRUE(table.Apply({"zz", "x", 3, 1}, &state));
}

TEST(AgentTableTest, TheSummaryRecordSetsTheCountersAndNothingElse) {
  AgentTable table;
  table.Load({Row("ADMIN", "1")});  // an agent that happens to be called ADMIN keeps its tile
  ConsoleState state;
  // The result is false because the summary asks for no rebuild, and the entry named ADMIN keeps
  // its extension of 1.
  EXPECT_FALSE(table.Apply({"ADMIN", "12", 5, 3}, &state));
  EXPECT_EQ(state.LoginCount, 12);
  EXPECT_EQ(state.ReadyCount, 5);
  EXPECT_EQ(state.QueueCount, 3);
  EXPECT_EQ(table.Entry(1).Extension, "1");
  // Empty extension text parses to 0, while state and keep time are copied as given, negative
  // values included.
  EXPECT_FALSE(table.Apply({"ADMIN", "", -2, 0}, &state));
  EXPECT_EQ(state.LoginCount, 0);
  EXPECT_EQ(state.ReadyCount, -2);
  EXPECT_EQ(state.QueueCount, 0);
  // Only the exact ID is the summary.
  EXPECT_TRUE(table.Apply({"admin", "7", 1, 1}, &state));
  EXPECT_EQ(state.LoginCount, 0);
}

// 2147483648 fails the final range check, while -2147483648 passes because the loop allows
// INT32_MAX + 1 before the sign is applied.
TEST(AgentCountersTest, DecimalOrZero) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"12", 12},   {"0", 0},          {"-3", -3},          {"+4", 4},           {"", 0},
      {"-", 0},     {"12a", 0},        {" 12", 0},          {"0x1F", 0},         {"2147483647", 2147483647},
      {"2147483648", 0}, {"-2147483648", -2147483647 - 1}, {"99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalOrZero(c.text), c.value) << "\"" << c.text << "\"";
}

// Below 100 agents the grid still has 100 tiles, so 3 columns give 33 + 1 = 34 rows; with 101
// agents, 2 columns give 50 + 1 = 51 rows.
TEST(AgentGeometryTest, RowsForOneHundredTilesOrEveryLoadedAgent) {
  // {columns, agents, rows}
  const int expected[][3] = {{1, 0, 100},  {2, 0, 50},   {3, 0, 34},   {4, 0, 25},  {5, 0, 20},
                             {10, 0, 10},  {15, 0, 7},   {20, 0, 5},   {25, 0, 4},  {30, 0, 4},
                             {7, 0, 15},   {10, 100, 10}, {1, 101, 101}, {2, 101, 51}, {4, 101, 26},
                             {5, 101, 21}, {10, 101, 11}, {20, 101, 6},  {25, 101, 5}, {3, 101, 34},
                             {30, 101, 4}, {0, 101, 0}};
  for (const auto& c : expected) {
    EXPECT_EQ(AgentRowsFor(c[0], c[1]), c[2]) << c[0] << " columns, " << c[1] << " agents";
    if (c[0] > 0) {
      // For positive column counts, rows times columns never falls below the agent count, so every
      // loaded agent has a cell.
      EXPECT_GE(AgentRowsFor(c[0], c[1]) * c[0], c[1]) << "every agent has a cell";
    }
  }
}

}  // namespace
}  // namespace vantrik
