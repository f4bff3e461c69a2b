// The monitoring merge, in its pairwise reference form and its hashed form.
#include "cti_monitor_merge.h"

#include <cstring>
#include <string_view>
#include <cstdint>
#include <functional>

namespace cti {

namespace {

std::string_view IdOf(const S_ADMIN_GET_AGENT_STATE_V1& r) {
  return std::string_view(r.szAgentID, strnlen(r.szAgentID, sizeof(r.szAgentID)));
}

// A previous record that the server no longer reports: kept, with neither state nor time.
void AppendGone(const S_ADMIN_GET_AGENT_STATE_V1& previous, MonitorList* pFresh) {
  S_ADMIN_GET_AGENT_STATE_V1 r = previous;
  PutLE32(r.acCurrentState, 0);
  PutLE32(r.acStateKeepTime, 0);
  pFresh->push_back(r);
}

}  // namespace

void MergeMonitorListPairwise(const MonitorList& previous, MonitorList* pFresh) {
  for (const auto& p : previous) {
    bool bFound = false;
    for (const auto& f : *pFresh) {
      if (IdOf(f) == IdOf(p)) {
        bFound = true;
        break;
      }
    }
    if (!bFound) AppendGone(p, pFresh);
  }
}

void MergeMonitorList(const MonitorList& previous, MonitorList* pFresh) {
  // An open-addressing table of positions in *pFresh, keyed by agent ID: no allocation per
  // agent, and the positions stay valid while the list grows.
  const std::size_t nMost = pFresh->size() + previous.size();
  std::size_t nSlots = 16;
  while (nSlots < 2 * nMost) nSlots *= 2;
  std::vector<std::uint32_t> slots(nSlots, 0);  // position + 1; 0 is free
  const std::size_t nMask = nSlots - 1;
  pFresh->reserve(nMost);

  // Answers whether the ID is in the table already; when not, enters position nPosition.
  auto findOrAdd = [&](std::string_view id, std::size_t nPosition) {
    for (std::size_t i = std::hash<std::string_view>{}(id) & nMask;; i = (i + 1) & nMask) {
      if (slots[i] == 0) {
        slots[i] = static_cast<std::uint32_t>(nPosition + 1);
        return false;
      }
      if (IdOf((*pFresh)[slots[i] - 1]) == id) return true;
    }
  };
  for (std::size_t i = 0; i < pFresh->size(); ++i) findOrAdd(IdOf((*pFresh)[i]), i);
  for (const auto& p : previous)
    if (!findOrAdd(IdOf(p), pFresh->size())) AppendGone(p, pFresh);
}

}  // namespace cti
