// The agent's own figures of the working day: calls answered, missed and made, talk time in
// total and on average, and the time spent in each not-ready reason. Counted from the call
// history and the state changes it keeps, so a restart within the day loses none of them.
// The day begins at the work-start hour of Config.ini, as the console's counters do: before
// that hour it is still the day before.
//
// Plain C++; times are milliseconds since the epoch.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <vector>

#include "session/call_history.h"

namespace desk {

struct DayFigures {
  int answered = 0;  // calls in that were taken
  int missed = 0;    // rings nobody took
  int outbound = 0;  // calls out
  std::int64_t talkMs = 0;
  std::int64_t AverageTalkMs() const {
    const int calls = answered + outbound;
    return calls > 0 ? talkMs / calls : 0;
  }
  std::map<int, std::int64_t> notReadyMs;  // by not-ready code (11 to 18)
};

// Where the working day that holds `local` began, in local time.
std::int64_t DayStartMs(const std::tm& local, int workStartHour);

// `calls` and `states` as CallHistory gives them from `dayStartMs` on; a state counts up to
// the next change, the last one up to `nowMs`, and none before the day began.
DayFigures CountDay(const std::vector<HistoryCall>& calls, const std::vector<HistoryState>& states,
                    std::int64_t dayStartMs, std::int64_t nowMs);

}  // namespace desk
