// The monitoring merge, in its pairwise reference form and its hashed form.
#include "cti_monitor_merge.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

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
  // Room for every record first, so the views into the list stay valid while it grows.
  pFresh->reserve(pFresh->size() + previous.size());
  std::unordered_set<std::string_view> ids;
  ids.reserve(pFresh->size() + previous.size());
  for (const auto& f : *pFresh) ids.insert(IdOf(f));
  for (const auto& p : previous) {
    if (ids.count(IdOf(p)) != 0) continue;
    AppendGone(p, pFresh);
    ids.insert(IdOf(pFresh->back()));
  }
}

}  // namespace cti
