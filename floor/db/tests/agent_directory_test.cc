// The agent directory against the private MariaDB server with the kq20 fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "codepage.h"
#include "db/agent_directory.h"

namespace {

// Connects to the local test server on VANTRIK_TEST_DB_PORT, else the default port; the database
// and account keep the DbSettings defaults.
vdb::DbSettings Settings() {
  vdb::DbSettings s;
  s.host = "127.0.0.1";
  const char* port = std::getenv("VANTRIK_TEST_DB_PORT");
  s.port = port != nullptr ? std::atoi(port) : 53308;
  return s;
}

// Converts the expected UTF-8 text to CP949, the bytes the directory returns, and fails the test
// if the conversion fails.
std::string Cp949(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

TEST(SelectAgentDirectoryTest, TheCompanysAgentsInTileOrder) {
  std::vector<vdb::AgentRow> rows;
  // A maxRows of 100 lies above the fixture's four agents, so nothing is cut off.
  ASSERT_EQ(vdb::SelectAgentDirectory(Settings(), "T-EXAMPLE", 100, &rows), vdb::kDirectoryOk);
  ASSERT_EQ(rows.size(), 4u);
  // Rows are compared by index, so this list must stay in tile order.
  const struct {
    const char* id;
    const char* name;
    const char* group;
    const char* groupName;
    const char* ext;
  } expected[] = {
      {"1001", "이바다", "10", "상담1팀", "3101"},
      {"1002", "박가람", "10", "상담1팀", "3102"},
      {"2001", "김하늘", "20", "상담2팀", "3201"},
      {"3001", "최나래", "30", "", "3301"},  // a group the directory does not know
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].agentId, expected[i].id);
    EXPECT_EQ(rows[i].agentName, Cp949(expected[i].name)) << "CP949 bytes as stored";
    EXPECT_EQ(rows[i].groupId, expected[i].group);
    EXPECT_EQ(rows[i].groupName, Cp949(expected[i].groupName));
    EXPECT_EQ(rows[i].extNo, expected[i].ext);
  }
}

TEST(SelectAgentDirectoryTest, StopsAtTheTablesEnd) {
  std::vector<vdb::AgentRow> rows;
  size_t held = 0;
  // With maxRows 2 only the first two rows are kept, yet held counts all four rows the result
  // carried.
  ASSERT_EQ(vdb::SelectAgentDirectory(Settings(), "T-EXAMPLE", 2, &rows, &held), vdb::kDirectoryOk);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].agentId, "1002");
  EXPECT_EQ(held, 4u) << "the rows left out are counted";
}

TEST(SelectAgentDirectoryTest, UnknownOrHostileCompanyListsNobody) {
  // Pasted in unescaped, the second and third IDs would select the example company; escaped, they
  // match nobody.
  for (const char* id : {"NO-SUCH-COMPANY", "T-EX' 'AMPLE", "T-EXAMPLE' -- "}) {
    // rows starts with three entries to check that the call clears *out before it reads.
    std::vector<vdb::AgentRow> rows(3);
    EXPECT_EQ(vdb::SelectAgentDirectory(Settings(), id, 100, &rows), vdb::kDirectoryOk) << id;
    EXPECT_TRUE(rows.empty()) << id;
  }
}

TEST(SelectAgentDirectoryTest, AReadErrorKeepsTheAgentsReadBeforeIt) {
  vdb::DbSettings s = Settings();
  // In kq20_bad the directory yields agent 7001 and then an error; the row already read stays in
  // rows.
  s.database = "kq20_bad";
  std::vector<vdb::AgentRow> rows;
  EXPECT_EQ(vdb::SelectAgentDirectory(s, "T-EXAMPLE", 100, &rows), vdb::kDirectoryQueryError);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].agentId, "7001");
}

TEST(SelectAgentDirectoryTest, UnreachableServerIsAConnectError) {
  vdb::DbSettings s = Settings();
  // A refused login is a connect error, and rows, which started with one entry, comes back empty.
  s.password = "wrong";
  std::vector<vdb::AgentRow> rows(1);
  EXPECT_EQ(vdb::SelectAgentDirectory(s, "T-EXAMPLE", 100, &rows), vdb::kDirectoryConnectError);
  EXPECT_TRUE(rows.empty());
}

}  // namespace
