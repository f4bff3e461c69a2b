// The agent window's table: one entry per agent of the directory, in tile order, updated by the
// control's monitoring events; and the three header counters the summary record carries.
//
// Plain C++ (no Qt): texts are CP949 as the directory and the control hand them over. The
// table has room for 101 agents; a directory with more rows is cut at its end by the loader.
#pragma once

#include <string>
#include <vector>

#include "settings/console_state.h"

namespace vantrik {

constexpr int kAgentTableSize = 101;
// The agent ID of the summary record: logged-in agents (decimal text in the extension), ready
// agents (in the state) and waiting customers (in the keep time).
inline constexpr const char* kAdminSummaryId = "ADMIN";

struct RAgentState {
  int Seq = 0;            // position in the directory, from 1
  std::string AgentId;    // agent_id
  std::string AgentName;  // agent_name
  std::string GroupId;    // group_id
  std::string GroupName;  // group_name
  std::string Extension;  // ext_no, then each monitoring event's
  int State = 0;          // state code (agent_tile.h)
  int KeepTime = 0;       // seconds in the current state
};

// One onAgentMonitoringData event.
struct AgentMonitoringEvent {
  std::string agentId;    // CP949
  std::string extension;  // CP949
  int state = 0;          // 16-bit on the wire
  int keepTime = 0;
};

class AgentTable {
 public:
  // Entries 1..n from the directory rows, each with state 0 and keep time 0; rows beyond
  // the table's room are not taken. AgentCount becomes the number taken.
  void Load(const std::vector<RAgentState>& rows);

  int AgentCount() const { return static_cast<int>(entries_.size()); }
  // Entry k, 1 <= k <= AgentCount().
  const RAgentState& Entry(int k) const { return entries_[static_cast<std::size_t>(k - 1)]; }

  // Applies one event. The summary record sets the three counters of `state` and asks for
  // nothing else (false). Any other record updates the first entry with that agent ID, if
  // one exists, and asks for the grid to be built again (true), found or not.
  bool Apply(const AgentMonitoringEvent& event, ConsoleState* state);

 private:
  std::vector<RAgentState> entries_;
};

// A counter text read as a decimal number: an optional sign and digits, nothing else; 0 for
// anything that is not one (the empty text included) or does not fit 32 bits.
int DecimalOrZero(const std::string& text);

// Rows for the agent grid in `columns` columns: room for 100 tiles, or for every loaded agent
// when there are more (the table takes 101), rounded up to whole rows.
int AgentRowsFor(int columns, int agents = 0);

}  // namespace vantrik
