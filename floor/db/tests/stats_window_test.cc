// The statistics window and the header sums, without a database.
#include <gtest/gtest.h>

#include <climits>

#include "db/call_stats.h"

namespace {

// Sets only the calendar and clock fields, the only ones ComputeStatsWindow reads.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

struct WindowCase {
  std::tm now;
  int workStartHour;
  const char* start;
  const char* end;
};

// Trace of the first case: 07:59:59 is 28799 seconds, under 8 * 3600, so the window runs from the
// day before at the work-start hour to 07:59:59 today.
TEST(StatsWindowTest, TurnsOverAtEightWhateverTheWorkStartHour) {
  const WindowCase cases[] = {
      {At(2024, 3, 7, 7, 59, 59), 8, "2024-03-06 08:00:00", "2024-03-07 07:59:59"},
      {At(2024, 3, 7, 8, 0, 0), 8, "2024-03-07 08:00:00", "2024-03-07 23:59:59"},
      {At(2024, 3, 7, 23, 59, 59), 8, "2024-03-07 08:00:00", "2024-03-07 23:59:59"},
      {At(2024, 3, 7, 0, 0, 0), 8, "2024-03-06 08:00:00", "2024-03-07 07:59:59"},
      // The start may lie after the current time; the counters then read 0 until then.
      {At(2024, 3, 7, 8, 30, 0), 9, "2024-03-07 09:00:00", "2024-03-07 23:59:59"},
      {At(2024, 3, 7, 7, 0, 0), 6, "2024-03-06 06:00:00", "2024-03-07 07:59:59"},
      {At(2024, 3, 7, 12, 0, 0), 0, "2024-03-07 00:00:00", "2024-03-07 23:59:59"},
      // Yesterday across a month, a leap day and a year.
      {At(2024, 3, 1, 6, 0, 0), 8, "2024-02-29 08:00:00", "2024-03-01 07:59:59"},
      {At(2023, 3, 1, 6, 0, 0), 8, "2023-02-28 08:00:00", "2023-03-01 07:59:59"},
      {At(2024, 5, 1, 6, 0, 0), 8, "2024-04-30 08:00:00", "2024-05-01 07:59:59"},
      {At(2025, 1, 1, 7, 59, 59), 23, "2024-12-31 23:00:00", "2025-01-01 07:59:59"},
  };
  for (const WindowCase& c : cases) {
    vdb::StatsWindow w = vdb::ComputeStatsWindow(c.now, c.workStartHour);
    EXPECT_EQ(w.start, c.start) << "at " << c.end << " hour " << c.workStartHour;
    EXPECT_EQ(w.end, c.end) << "start " << c.start;
  }
}

// The counts of the fixture day: inbound is r[0] + r[3] = 12, missed r[1] = 3, outbound other = 6,
// and the total 21.
TEST(CallStatsTest, HeaderSumsOfTheRows) {
  vdb::CallStats s;
  s.r[0] = 10;  // (1, 1, 10)
  s.r[3] = 2;   // (1, 4, 2)
  s.r[1] = 3;   // (1, 2, 3)
  s.other = 6;  // (2, 1, 5) + (2, 9, 1)
  EXPECT_EQ(s.Total(), 21);
  EXPECT_EQ(s.Inbound(), 12);
  EXPECT_EQ(s.Missed(), 3);
  EXPECT_EQ(s.Outbound(), 6);

  vdb::CallStats each;
  // Each r[k] gets its own power of two, so a sum shows which codes it takes: inbound 9 means r[0]
  // and r[3], and missed 246 means the other six.
  for (int k = 0; k < 8; ++k) each.r[k] = 1 << k;
  EXPECT_EQ(each.Inbound(), 1 + 8);
  EXPECT_EQ(each.Missed(), 2 + 4 + 16 + 32 + 64 + 128);
  EXPECT_EQ(each.Total(), 255);
}

// Each sum is taken in long long and clamped, so INT_MAX + INT_MAX yields INT_MAX instead of
// wrapping.
TEST(CallStatsTest, SumsOfHugeCountsSaturate) {
  vdb::CallStats s;
  s.r[0] = INT_MAX;
  s.r[3] = INT_MAX;
  s.other = INT_MAX;
  EXPECT_EQ(s.Inbound(), INT_MAX);
  EXPECT_EQ(s.Total(), INT_MAX);
}

}  // namespace
