// The statistics day: it turns over at 08:00:00 whatever the work-start hour, which only
// moves the window's start.
#include <cstdio>

#include "db/call_stats.h"

namespace vdb {

namespace {

struct Date {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Calendar arithmetic on the date alone, so that a daylight-saving step or the process's time
// zone cannot move "yesterday".
Date DayBefore(Date d) {
  if (d.day > 1) return {d.year, d.month, d.day - 1};
  if (d.month > 1) return {d.year, d.month - 1, DaysInMonth(d.year, d.month - 1)};
  return {d.year - 1, 12, 31};
}

std::string Format(const Date& d, const char* timeFormat, int hour) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d ", d.year, d.month, d.day);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return std::string();
  std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), timeFormat, hour);
  return buf;
}

}  // namespace

StatsWindow ComputeStatsWindow(const std::tm& now, int workStartHour) {
  Date today{now.tm_year + 1900, now.tm_mon + 1, now.tm_mday};
  // An out-of-range calendar field (never from localtime_r) would index past the month table.
  if (today.month < 1 || today.month > 12) today.month = 1;
  if (today.day < 1 || today.day > 31) today.day = 1;
  int secondsOfDay = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
  StatsWindow w;
  if (secondsOfDay >= 8 * 3600) {
    w.start = Format(today, "%2.2d:00:00", workStartHour);
    w.end = Format(today, "23:59:59", 0);
  } else {
    w.start = Format(DayBefore(today), "%2.2d:00:00", workStartHour);
    w.end = Format(today, "07:59:59", 0);
  }
  return w;
}

}  // namespace vdb
