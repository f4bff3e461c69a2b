/*
 * Works out where the working day starts and sums that day's calls and not-ready time from history
 * rows. CountDay expects states in time order, each lasting until the next one.
 */
#include "session/day_figures.h"

#include <algorithm>

namespace desk {

std::int64_t DayStartMs(const std::tm& local, int workStartHour) {
  std::tm start = local;
  start.tm_hour = std::clamp(workStartHour, 0, 23);
  start.tm_min = 0;
  start.tm_sec = 0;
  // A value of -1 lets mktime decide whether daylight saving applies at that hour.
  start.tm_isdst = -1;
  // Work start 6 at 02:30 on the 1st sets tm_mday to 0, which mktime turns into 06:00 on the
  // previous month's last day.
  if (local.tm_hour < start.tm_hour) start.tm_mday -= 1;  // mktime carries it into the month before
  return static_cast<std::int64_t>(std::mktime(&start)) * 1000;
}

DayFigures CountDay(const std::vector<HistoryCall>& calls, const std::vector<HistoryState>& states,
                    std::int64_t dayStartMs, std::int64_t nowMs) {
  DayFigures f;
  for (const HistoryCall& c : calls) {
    if (c.beganMs < dayStartMs || c.beganMs > nowMs) continue;
    if (c.outbound) {
      ++f.outbound;
      f.talkMs += c.talkMs;
    } else if (c.answered) {
      ++f.answered;
      f.talkMs += c.talkMs;
    } else {
      ++f.missed;
    }
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    const int code = states[i].code;
    if (code < 11 || code > 18) continue;
    // A state that began before the day counts only from dayStartMs.
    const std::int64_t from = std::max(states[i].sinceMs, dayStartMs);
    const std::int64_t to = std::min(i + 1 < states.size() ? states[i + 1].sinceMs : nowMs, nowMs);
    if (to > from) f.notReadyMs[code] += to - from;
  }
  return f;
}

}  // namespace desk
