// Reading the CTI server's answers into the control's lists: the records of an OUT
// "varAgentList" and the fifteen queue figures. They need no session, so the session logic,
// its tests and the fuzzer all read answers the same way.
//
// The caller owns the Params and Data; what comes back is a copy, never a pointer into them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cti_monitor_merge.h"
#include "cti_records.h"

struct Data;
struct Params;

namespace cti {

// The records of the OUT "varAgentList", at most the declared "iNumOfList" and only the whole
// records the variant holds. A negative count, or one the variant's bytes cannot back, is
// logged under lpWho and cut to what is there; a missing or mistyped parameter gives none.
std::vector<S_AGENT_INFO_V1> ReadAgentList(const char* lpWho, Params* psOut);
// The monitoring list leaves room for nRoom more records, the previous list's size, so that
// merging the previous list in (which appends at most that many) never moves the records.
MonitorList ReadMonitorList(const char* lpWho, Params* psOut, std::size_t nRoom = 0);

// The value of VATTR_QUEUE_SIMPLE_INFO_V1: false when it is no variant (*anFigures unchanged);
// true with the figures, the bytes a short variant lacks read as zero.
bool ReadQueueFigures(Data* psValue, std::int32_t (&anFigures)[15]);

}  // namespace cti
