// monitor_merge: the monitoring merge of 10,000 agents, hashed, printed beside the pairwise
// walk that defines its result, on the same data; and whether the two lists are identical.
//
//   monitor_merge [AGENTS] [ROUNDS]     defaults 10000 agents, 5 rounds; medians of the rounds
//
// The fresh answer reports 90 % of the previous agents in a shuffled order plus 10 % new ones,
// so a tenth of the previous list is appended as gone agents. Both merges start from the fresh
// list as the control reads an answer: with room for the previous list behind its records.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cti_monitor_merge.h"

namespace {

using Clock = std::chrono::steady_clock;

cti::S_ADMIN_GET_AGENT_STATE_V1 Record(int nId, int nState) {
  cti::S_ADMIN_GET_AGENT_STATE_V1 r{};
  cti::PutText(r.szAgentID, 64, "agent" + std::to_string(nId));
  cti::PutText(r.szExtension, 64, std::to_string(3000 + nId));
  cti::PutLE32(r.acCurrentState, nState);
  cti::PutLE32(r.acStateKeepTime, nId % 600);
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int nAgents = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int nRounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::mt19937 rng(42);
  cti::MonitorList previous;
  for (int i = 0; i < nAgents; ++i) previous.push_back(Record(i, 3));
  cti::MonitorList fresh;
  for (int i = nAgents / 10; i < nAgents + nAgents / 10; ++i) fresh.push_back(Record(i, 4));
  std::shuffle(fresh.begin(), fresh.end(), rng);

  std::vector<double> hashed, pairwise;
  bool bSame = true;
  for (int r = 0; r < nRounds; ++r) {
    cti::MonitorList a, b;
    for (cti::MonitorList* pList : {&a, &b}) {
      pList->reserve(fresh.size() + previous.size());
      *pList = fresh;
    }
    auto t0 = Clock::now();
    cti::MergeMonitorList(previous, &a);
    auto t1 = Clock::now();
    cti::MergeMonitorListPairwise(previous, &b);
    auto t2 = Clock::now();
    hashed.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    pairwise.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    bSame = bSame && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  }
  std::printf("monitoring merge, %d previous agents, %zu fresh records\n", nAgents, fresh.size());
  std::printf("  hashed    %10.3f ms (median of %d)\n", Median(hashed), nRounds);
  std::printf("  pairwise  %10.3f ms (median of %d)\n", Median(pairwise), nRounds);
  std::printf("  ratio     %10.1fx\n", Median(pairwise) / std::max(Median(hashed), 1e-9));
  std::printf("  lists identical (records and order): %s\n", bSame ? "yes" : "NO");
  return bSame ? 0 : 1;
}
