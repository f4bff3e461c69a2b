// Merging a fresh monitoring answer with the previous monitoring list: every agent that was
// reported once stays in the list, with state 0 and keep time 0 while the server leaves it out.
//
// The result is defined by the pairwise walk (MergeMonitorListPairwise): each previous record,
// in order, is looked up among the fresh records and the ones appended so far (agent IDs
// compared byte for byte) and appended when absent. MergeMonitorList gives exactly the same
// list with a hash of the agent IDs, so a list of thousands of agents merges in linear time;
// the pairwise form stays for the bench and the tests that compare the two.
#pragma once

#include <vector>

#include "cti_records.h"

namespace cti {

using MonitorList = std::vector<S_ADMIN_GET_AGENT_STATE_V1>;

void MergeMonitorList(const MonitorList& previous, MonitorList* pFresh);
void MergeMonitorListPairwise(const MonitorList& previous, MonitorList* pFresh);

}  // namespace cti
