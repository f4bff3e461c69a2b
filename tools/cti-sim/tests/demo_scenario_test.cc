// The demo's CTI server and its database describe the same company: the console draws one tile
// per agent of the database's directory and updates it by the agent ID of the server's
// monitoring records, so an agent known to only one of them is a tile that never changes or an
// update that finds no tile. The scenario is read with the simulator's own parser, the SQL
// fixture with a reader of its INSERT statements, and the demo's login from scripts/demo.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>

#include "cti_scenario.h"
#include "sim_test_util.h"

namespace {

const std::string kSourceDir = VANTRIK_SOURCE_DIR;
const std::string kScenarioPath = kSourceDir + "/tools/cti-sim/scenarios/vt1001-demo.scn";
const std::string kSqlPath = kSourceDir + "/console/tests/fixtures/kq20_demo.sql";
const std::string kDemoPath = kSourceDir + "/scripts/demo";
const char* const kCompany = "VT1001";

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One agent as both sides describe it; texts in CP949, as the simulator keeps them.
struct DemoAgent {
  std::string strId, strName, strGroupId, strGroupName, strExtension;
  bool operator==(const DemoAgent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DemoAgent& a) {
  std::string strName, strGroupName;
  platform::Cp949ToUtf8(a.strName, &strName);
  platform::Cp949ToUtf8(a.strGroupName, &strGroupName);
  return os << "{" << a.strId << " " << strName << " " << a.strGroupId << " " << strGroupName << " "
            << a.strExtension << "}";
}

// The rows of every "INSERT INTO TABLE (columns) VALUES (...), (...);" of the SQL text, each row
// a map from column name to value ('quoted' texts unquoted, '' read as one quote).
using Row = std::map<std::string, std::string>;

class SqlReader {
 public:
  explicit SqlReader(const std::string& strSql) : m_strSql(strSql) {}

  bool ReadInserts(const std::string& strTable, std::vector<Row>* psRows, std::string* psError) {
    const std::string strHead = "INSERT INTO " + strTable + " (";
    for (size_t nAt = m_strSql.find(strHead); nAt != std::string::npos; nAt = m_strSql.find(strHead, m_i)) {
      m_i = nAt + strHead.size();
      std::vector<std::string> columns;
      if (!ReadTuple(&columns)) return Fail(strTable, "column list", psError);
      size_t nValues = m_strSql.find("VALUES", m_i);
      if (nValues == std::string::npos) return Fail(strTable, "VALUES", psError);
      m_i = nValues + 6;
      for (bool bMore = true; bMore;) {
        SkipBlanks();
        std::vector<std::string> values;
        if (!Take('(') || !ReadTuple(&values) || values.size() != columns.size())
          return Fail(strTable, "row", psError);
        Row row;
        for (size_t c = 0; c < columns.size(); ++c) row[columns[c]] = values[c];
        psRows->push_back(row);
        SkipBlanks();
        bMore = Take(',');
        if (!bMore && !Take(';')) return Fail(strTable, "end of the statement", psError);
      }
    }
    return true;
  }

 private:
  bool Fail(const std::string& strTable, const char* lpWhat, std::string* psError) {
    *psError = strTable + ": cannot read the " + lpWhat + " at byte " + std::to_string(m_i);
    return false;
  }
  void SkipBlanks() {
    while (m_i < m_strSql.size() && std::isspace(static_cast<unsigned char>(m_strSql[m_i]))) ++m_i;
  }
  bool Take(char c) {
    if (m_i >= m_strSql.size() || m_strSql[m_i] != c) return false;
    ++m_i;
    return true;
  }
  // Values up to and including the closing parenthesis; the opening one is already taken.
  bool ReadTuple(std::vector<std::string>* psValues) {
    while (true) {
      SkipBlanks();
      std::string strValue;
      if (Take('\'')) {
        while (true) {
          if (m_i >= m_strSql.size()) return false;
          char c = m_strSql[m_i++];
          if (c != '\'') strValue += c;
          else if (Take('\'')) strValue += '\'';
          else break;
        }
      } else {
        while (m_i < m_strSql.size() && m_strSql[m_i] != ',' && m_strSql[m_i] != ')' &&
               !std::isspace(static_cast<unsigned char>(m_strSql[m_i])))
          strValue += m_strSql[m_i++];
      }
      psValues->push_back(strValue);
      SkipBlanks();
      if (Take(')')) return true;
      if (!Take(',')) return false;
    }
  }

  const std::string& m_strSql;
  size_t m_i = 0;
};

std::string Field(const Row& row, const char* lpColumn) {
  auto it = row.find(lpColumn);
  return it == row.end() ? std::string() : it->second;
}

// The company's agents in the order the directory procedure returns them: sort_no, then ID.
std::vector<DemoAgent> SqlAgents(const std::string& strSql, std::string* psError) {
  std::vector<Row> groups, agents;
  SqlReader reader(strSql);
  if (!reader.ReadInserts("cti_group_list", &groups, psError) ||
      !reader.ReadInserts("cti_agent_list", &agents, psError))
    return {};
  std::erase_if(agents, [](const Row& r) { return Field(r, "company_id") != kCompany; });
  std::stable_sort(agents.begin(), agents.end(), [](const Row& a, const Row& b) {
    long nA = std::strtol(Field(a, "sort_no").c_str(), nullptr, 10);
    long nB = std::strtol(Field(b, "sort_no").c_str(), nullptr, 10);
    return nA != nB ? nA < nB : Field(a, "agent_id") < Field(b, "agent_id");
  });
  std::vector<DemoAgent> out;
  for (const Row& r : agents) {
    std::string strGroupName;  // the procedure's LEFT JOIN gives '' for a group not listed
    for (const Row& g : groups)
      if (Field(g, "company_id") == kCompany && Field(g, "group_id") == Field(r, "group_id"))
        strGroupName = Field(g, "group_name");
    out.push_back({Field(r, "agent_id"), simtest::Cp949(Field(r, "agent_name").c_str()), Field(r, "group_id"),
                   simtest::Cp949(strGroupName.c_str()), Field(r, "ext_no")});
  }
  return out;
}

ctisim::Scenario ReadScenario() {
  ctisim::Scenario s;
  std::string strError;
  std::string strText = ReadFile(kScenarioPath);
  EXPECT_FALSE(strText.empty()) << kScenarioPath << " cannot be read";
  EXPECT_TRUE(ctisim::ParseScenario(strText, &s, &strError)) << kScenarioPath << ": " << strError;
  return s;
}

TEST(DemoScenarioTest, AgentsAreTheDemoCompanysDirectoryInItsOrder) {
  std::string strError;
  std::string strSql = ReadFile(kSqlPath);
  ASSERT_FALSE(strSql.empty()) << kSqlPath << " cannot be read";
  std::vector<DemoAgent> fromSql = SqlAgents(strSql, &strError);
  ASSERT_TRUE(strError.empty()) << kSqlPath << ": " << strError;
  ASSERT_FALSE(fromSql.empty()) << kSqlPath << " has no agents of " << kCompany;

  std::vector<DemoAgent> fromScenario;
  for (const ctisim::Account& a : ReadScenario().accounts)
    if (!a.bAdmin) fromScenario.push_back({a.strId, a.strName, a.strGroupId, a.strGroupName, a.strExtension});

  ASSERT_EQ(fromScenario.size(), fromSql.size()) << "agents in the scenario and in the SQL fixture";
  for (size_t i = 0; i < fromSql.size(); ++i)
    EXPECT_EQ(fromScenario[i], fromSql[i]) << "agent " << i + 1 << " (scenario, then SQL fixture)";
}

// The console logs in with what the demo hands over; the server must know that administrator.
TEST(DemoScenarioTest, KnowsTheAdministratorTheDemoHandsOver) {
  std::string strDemo = ReadFile(kDemoPath);
  std::smatch id, password;
  ASSERT_TRUE(std::regex_search(strDemo, id, std::regex("\n *demo_admin_id=([^ \n]+)\n")))
      << kDemoPath << " has no line demo_admin_id=...";
  ASSERT_TRUE(std::regex_search(strDemo, password, std::regex("\n *demo_admin_password=([^ \n]+)\n")))
      << kDemoPath << " has no line demo_admin_password=...";

  ctisim::Scenario s = ReadScenario();
  auto it = std::find_if(s.accounts.begin(), s.accounts.end(),
                         [&](const ctisim::Account& a) { return a.strId == id[1].str(); });
  ASSERT_NE(it, s.accounts.end()) << "no account " << id[1];
  EXPECT_TRUE(it->bAdmin) << id[1] << " is not an administrator account";
  EXPECT_EQ(it->strPassword, password[1].str());
  EXPECT_EQ(it->nLoginFailCode, 0) << id[1] << " is refused by a login-fail line";
}

}  // namespace
