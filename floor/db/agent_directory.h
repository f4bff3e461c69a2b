// The agent directory the console's agent window loads once at start: the company's agents in
// the order their tiles appear, read through the directory procedure of the CTI system's
// database. Plain C++ over MariaDB Connector/C like the statistics query; texts are CP949.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "db/call_stats.h"

namespace vdb {

struct AgentRow {
  std::string agentId;    // agent_id
  std::string agentName;  // agent_name
  std::string groupId;    // group_id
  std::string groupName;  // group_name
  std::string extNo;      // ext_no
};

enum DirectoryResult {
  kDirectoryOk = 0,
  kDirectoryConnectError = 1,  // "DB 연결 ERROR......": nothing loaded
  kDirectoryQueryError = 2,    // "사용자 검색  ERROR......": the rows read so far are kept
};

// Calls the directory procedure with empty group, agent and administrator IDs and the company
// ID as an escaped parameter; *out receives at most maxRows rows in result order (the rest of
// a longer result is read and dropped: the agent table has no room for it). *out is cleared
// first. *rowsRead (may be null) gets the number of rows the result held, so that the caller
// can say how many were left out.
int SelectAgentDirectory(const DbSettings& settings, const std::string& companyId,
                         size_t maxRows, std::vector<AgentRow>* out, size_t* rowsRead = nullptr);

}  // namespace vdb
