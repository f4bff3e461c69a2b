// monitor_cycle: one administrator monitoring cycle of the control's session logic with 1,000
// agents against a local serving end: the AdminGetAgentStateAll round trip, the records read
// and merged, the message posted and one onAgentMonitoringData fired per record. Printed
// beside a bare round trip (ITXCTI Hold, no records) measured in the same run, so the
// difference is the control's own work from the reply read to the last event fired.
//
//   monitor_cycle [AGENTS] [CYCLES]     defaults 1000 agents, 200 cycles; medians
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "CLibRPC_Server.h"
#include "cti_logic.h"
#include "cti_quiet_owner.h"
#include "cti_records.h"
#include "itxcti_script.h"
#include "liblog.h"

namespace {

using Clock = std::chrono::steady_clock;

// An owner with a queue instead of a window, counting the monitoring events it is handed.
class CountingOwner : public CTIQuietOwner {
 public:
  bool PostToWindow(std::uint32_t m, std::uint32_t w, std::uint32_t l) override {
    queue.push_back({m, w, l});
    return true;
  }
  void FireOnAgentMonitoringData(const char*, const char*, std::int16_t, std::int32_t) override { ++nEvents; }

  void Deliver(CCTILogic* pLogic) {
    while (!queue.empty()) {
      auto m = queue.front();
      queue.pop_front();
      pLogic->WindowProc(m[0], m[1], m[2]);
    }
  }
  std::deque<std::array<std::uint32_t, 3>> queue;
  long nEvents = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int nAgents = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int nCycles = argc > 2 ? std::atoi(argv[2]) : 200;
  liblog::SetLogFlags(LOG_ERROR);  // no file output: the figure is the logic's, not the disk's

  std::string strRecords(static_cast<size_t>(nAgents) * sizeof(cti::S_ADMIN_GET_AGENT_STATE_V1), '\0');
  for (int i = 0; i < nAgents; ++i) {
    auto* r = reinterpret_cast<cti::S_ADMIN_GET_AGENT_STATE_V1*>(strRecords.data()) + i;
    cti::PutText(r->szAgentID, 64, "agent" + std::to_string(i));
    cti::PutText(r->szExtension, 64, std::to_string(3000 + i));
    cti::PutLE32(r->acCurrentState, 3);
    cti::PutLE32(r->acStateKeepTime, i);
  }
  rpcserver::CLibRPC_Server server;
  server.SetScript(kItxctiScript);
  auto answerOne = [](const rpcserver::Request&, Params*, Data* psReturn, Params*) {
    libRPC_SetDataInt(psReturn, 1);
    return 1;
  };
  server.OnMethod("AdminLogin", answerOne);
  server.OnMethod("Hold", answerOne);
  server.OnMethod("AdminGetAgentStateAll", [&](const rpcserver::Request&, Params*, Data* psReturn, Params* psOut) {
    libRPC_SetDataInt(psReturn, 1);
    libRPC_SetParam(psOut, "iNumOfList", nAgents);
    Data d;
    libRPC_InitData(&d);
    libRPC_SetDataVariant(&d, strRecords.data(), static_cast<int>(strRecords.size()));
    libRPC_AddParam(psOut, "varAgentList", &d);
    return 1;
  });
  if (server.Listen("127.0.0.1", 0) != 1 || server.Start() != 1) {
    std::fprintf(stderr, "monitor_cycle: cannot serve on loopback\n");
    return 1;
  }

  CountingOwner owner;
  CCTILogic logic(&owner);
  logic.SetServerPort(server.GetPort());
  if (logic.HostLogin(true) != 1) {
    std::fprintf(stderr, "monitor_cycle: login failed\n");
    return 1;
  }
  owner.Deliver(&logic);
  logic.StartAgentMonitoring("", "");

  std::vector<double> cycle, bare;
  for (int i = 0; i < nCycles; ++i) {
    auto t0 = Clock::now();
    logic.Hold();
    auto t1 = Clock::now();
    logic.GetAgentMonitoringData();
    owner.Deliver(&logic);
    auto t2 = Clock::now();
    bare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    cycle.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("monitoring cycle, %d agents, %d cycles, %ld events fired\n", nAgents, nCycles, owner.nEvents);
  std::printf("  cycle (call, read, merge, post, fire)  %8.3f ms (median)\n", Median(cycle));
  std::printf("  bare round trip (Hold)                 %8.3f ms (median)\n", Median(bare));
  std::printf("  the control's own share                %8.3f ms\n", Median(cycle) - Median(bare));
  server.Stop();
  return owner.nEvents == static_cast<long>(nAgents) * nCycles ? 0 : 1;
}
