/*
 * Fetches a company's agent list through a stored procedure. At most maxRows rows go into out,
 * while rowsRead counts every row of the first result set.
 */
#include "db/agent_directory.h"

#include "db/db_connection.h"

namespace vdb {

int SelectAgentDirectory(const DbSettings& settings, const std::string& companyId,
                         size_t maxRows, std::vector<AgentRow>* out, size_t* rowsRead) {
  if (out == nullptr) return kDirectoryQueryError;
  out->clear();
  size_t seen = 0;
  if (rowsRead != nullptr) *rowsRead = 0;

  DbConnection db;
  if (!db.Open(settings)) return kDirectoryConnectError;

  const std::string sql = "Call Brightloom_List_Agent_result(" + db.Quote("") + ", " +
                          db.Quote("") + ", " + db.Quote("") + ", " + db.Quote(companyId) + " );";
  auto text = [](const char* v) { return v != nullptr ? std::string(v) : std::string(); };
  bool ok = db.WalkFirstResult(
      sql, {"agent_id", "agent_name", "group_id", "group_name", "ext_no"},
      [&](const RowValues& row) {
        ++seen;
        // The callback returns true even past maxRows, so the walk goes on and rowsRead can exceed
        // out's size, which shows the list was cut.
        if (out->size() < maxRows) {
          out->push_back({text(row[0]), text(row[1]), text(row[2]), text(row[3]), text(row[4])});
        }
        return true;
      });
  if (rowsRead != nullptr) *rowsRead = seen;
  return ok ? kDirectoryOk : kDirectoryQueryError;
}

}  // namespace vdb
