/*
 * Supplies local time, Unix seconds and a monotonic millisecond tick. Each reads the system clock
 * unless a FakeClock has been installed with SetClockForTesting, in which case all three read that
 * clock instead. The global pointer is stored with release and loaded with acquire, and the caller
 * keeps the FakeClock alive until it installs null again. The fake's Local converts its
 * millisecond count through localtime_r; SetLocal and Advance are the only ways to move it.
 */
#include "clock.h"

#include <atomic>

namespace platform {
namespace {

// Null selects the real clock; the pointer is never owned or deleted here.
std::atomic<const FakeClock*> g_fake{nullptr};

LocalTime ToLocal(std::int64_t unix_ms) {
  LocalTime out{};
  time_t seconds = static_cast<time_t>(unix_ms / 1000);
  localtime_r(&seconds, &out.tm);
  // Example: 1588748889123 ms gives seconds 1588748889 and millis 123.
  out.millis = static_cast<int>(unix_ms % 1000);
  return out;
}

}  // namespace

LocalTime LocalNow() {
  if (const FakeClock* fake = g_fake.load(std::memory_order_acquire)) return fake->Local();
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // The calendar conversion once per second and thread: a program that logs each command
  // asks for the time many times a second. Offsets change only at whole seconds.
  thread_local time_t converted_second = -1;
  thread_local struct tm converted{};
  // The first call on a thread always converts, because -1 never equals a real second.
  if (ts.tv_sec != converted_second) {
    localtime_r(&ts.tv_sec, &converted);
    converted_second = ts.tv_sec;
  }
  LocalTime out{};
  out.tm = converted;
  // Example: tv_nsec 123456789 gives 123 ms; sub-millisecond time is truncated.
  out.millis = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

std::int64_t UnixSeconds() {
  if (const FakeClock* fake = g_fake.load(std::memory_order_acquire)) return fake->Unix();
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

std::uint64_t TickMs() {
  if (const FakeClock* fake = g_fake.load(std::memory_order_acquire)) return fake->Tick();
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Example: tv_sec 5 and tv_nsec 250000000 give 5250.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// Wall time starts at the epoch until SetLocal is called; the tick starts at 1000, not 0.
FakeClock::FakeClock() : unix_ms_(0), tick_ms_(1000) {}

void FakeClock::SetLocal(int year, int month, int day, int hour, int minute, int second,
                         int millis) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // With -1, mktime decides for itself whether daylight saving applies to that date.
  tm.tm_isdst = -1;
  // Only the wall time changes; tick_ms_ is left alone.
  unix_ms_ = static_cast<std::int64_t>(mktime(&tm)) * 1000 + millis;
}

void FakeClock::Advance(std::int64_t millis) {
  unix_ms_ += millis;
  // Both clocks move together, so tick-based waits and wall-time stamps agree in tests.
  tick_ms_ += static_cast<std::uint64_t>(millis);
}

LocalTime FakeClock::Local() const { return ToLocal(unix_ms_.load()); }
// Unix truncates toward zero, so 9999 ms reads as 9 seconds.
std::int64_t FakeClock::Unix() const { return unix_ms_.load() / 1000; }

void SetClockForTesting(const FakeClock* clock) { g_fake.store(clock, std::memory_order_release); }

}  // namespace platform
