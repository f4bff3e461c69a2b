/*
 * Keeps the agent table filled from directory rows and updated by monitoring events, and sends the
 * summary record to the console counters instead of to any entry. It also parses counter text and
 * sizes the agent grid. Apply only edits entries that already exist, so Load must run before
 * events can reach any agent.
 */
#include "agents/agent_state.h"

#include <cstdint>

namespace vantrik {

void AgentTable::Load(const std::vector<RAgentState>& rows) {
  entries_.clear();
  for (const RAgentState& row : rows) {
    if (AgentCount() == kAgentTableSize) break;
    RAgentState e = row;
    // Seq comes from the entry's position and not from the row's own Seq, so Entry(k).Seq is
    // always k.
    e.Seq = AgentCount() + 1;
    e.State = 0;
    e.KeepTime = 0;
    entries_.push_back(std::move(e));
  }
}

bool AgentTable::Apply(const AgentMonitoringEvent& event, ConsoleState* state) {
  // The summary ID is tested before the entry search, so an agent whose ID is that ID never has
  // its tile updated.
  if (event.agentId == kAdminSummaryId) {
    state->LoginCount = DecimalOrZero(event.extension);
    state->ReadyCount = event.state;
    state->QueueCount = event.keepTime;
    return false;
  }
  for (RAgentState& e : entries_) {
    if (e.AgentId != event.agentId) continue;
    e.Extension = event.extension;
    e.State = event.state;
    e.KeepTime = event.keepTime;
    break;
  }
  return true;
}

int DecimalOrZero(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Stopping just above INT32_MAX keeps the int64 from overflowing on long digit runs and still
    // lets -2147483648 through once the sign is applied.
    if (value > INT32_MAX + std::int64_t{1}) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int>(value);
}

int AgentRowsFor(int columns, int agents) {
  if (columns <= 0) return 0;
  const int tiles = agents > 100 ? agents : 100;
  // This is ceiling division: 100 tiles in 7 columns gives 14 + 1 = 15 rows.
  return tiles / columns + (tiles % columns != 0 ? 1 : 0);
}

}  // namespace vantrik
