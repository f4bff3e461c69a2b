// The day's own figures: which calls and which not-ready times count, and where the day begins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "session/day_figures.h"

namespace desk {
namespace {

// mktime with tm_isdst at -1 normalises a copy in the local zone, filling the day of week and
// daylight fields the way DayStartMs sees them.
std::tm Local(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  std::tm copy = t;
  std::mktime(&copy);
  return copy;
}

// Local wall-clock time as milliseconds since the epoch.
std::int64_t Ms(int year, int month, int day, int hour, int minute) {
  std::tm t = Local(year, month, day, hour, minute);
  return static_cast<std::int64_t>(std::mktime(&t)) * 1000;
}

TEST(DayFiguresTest, TheDayBeginsAtTheWorkStartHour) {
  // A fixed zone, so the expected starts do not depend on the machine; the setting stays for later
  // tests.
  setenv("TZ", "Asia/Seoul", 1);
  tzset();
  struct Case {
    std::tm now;
    int hour;
    std::int64_t start;
  } cases[] = {
      {Local(2026, 12, 14, 9, 30), 8, Ms(2026, 12, 14, 8, 0)},
      {Local(2026, 12, 14, 8, 0), 8, Ms(2026, 12, 14, 8, 0)},
      {Local(2026, 12, 14, 7, 59), 8, Ms(2026, 12, 13, 8, 0)},
      {Local(2027, 1, 1, 3, 0), 6, Ms(2026, 12, 31, 6, 0)},
      {Local(2026, 3, 1, 0, 10), 0, Ms(2026, 3, 1, 0, 0)},
  };
  // At or after the start hour the day began today at that hour; before it, as at 7:59 with hour
  // 8, it began yesterday at 8:00, even across a year's end.
  for (const Case& c : cases) EXPECT_EQ(DayStartMs(c.now, c.hour), c.start) << c.now.tm_mday << " " << c.now.tm_hour;
}

TEST(DayFiguresTest, CallsAndNotReadyTimesOfTheDayOnly) {
  const std::int64_t start = 1'000'000'000;
  const std::int64_t now = start + 3'600'000;
  auto call = [](std::int64_t began, bool outbound, bool answered, std::int64_t talk) {
    HistoryCall c;
    c.beganMs = began;
    c.outbound = outbound;
    c.answered = answered;
    c.talkMs = talk;
    return c;
  };
  // The call just before the start is left out, so the day has two inbound answered calls, one
  // missed and one outbound.
  const std::vector<HistoryCall> calls = {
      call(start - 1, false, true, 99'000),  // yesterday's
      call(start + 10, false, true, 60'000), call(start + 20, false, true, 120'000),
      call(start + 30, false, false, 0),     call(start + 40, true, true, 30'000),
  };
  // Each state lasts until the next one, clipped to the day. The meal counts 60 s, from the start
  // to the change to ready.
  const std::vector<HistoryState> states = {
      {start - 600'000, 12},        // a meal that began before the day: counted from the start
      {start + 60'000, 3},          // ready
      {start + 120'000, 11},        // a break
      {start + 180'000, 11},        // the same break again (a restart)
      {start + 300'000, 7},         // a ring
      {start + 3'000'000, 15},      // wrap-up time until now
  };
  const DayFigures f = CountDay(calls, states, start, now);
  EXPECT_EQ(f.answered, 2);
  EXPECT_EQ(f.missed, 1);
  EXPECT_EQ(f.outbound, 1);
  // 60 s + 120 s of inbound talk plus the outbound 30 s; the average is that total over all three
  // answered calls, 70 s.
  EXPECT_EQ(f.talkMs, 210'000);
  EXPECT_EQ(f.AverageTalkMs(), 70'000);
  EXPECT_EQ(f.notReadyMs.at(12), 60'000);
  // The repeated break does not split the time: both entries run from 120 s to 300 s, 180 s in
  // all.
  EXPECT_EQ(f.notReadyMs.at(11), 180'000);
  // Wrap-up runs from 3000 s to now at 3600 s; ready time (3) is not a not-ready time.
  EXPECT_EQ(f.notReadyMs.at(15), 600'000);
  EXPECT_EQ(f.notReadyMs.count(3), 0u);
  // With no answered calls the average is 0, not a division by zero.
  EXPECT_EQ(DayFigures{}.AverageTalkMs(), 0);
}

}  // namespace
}  // namespace desk
