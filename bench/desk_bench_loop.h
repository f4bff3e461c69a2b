// What the desk benches time with alike: a clock in nanoseconds, waits that keep the desk's
// event loop turning, and the median, p99 and largest of a series. Header only.
#pragma once

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace deskbench {

using Clock = std::chrono::steady_clock;

inline std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Turns the event loop until `done()` or `ms` have passed; false when the time ran out.
template <typename Pred>
bool RunUntil(Pred done, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Stats {
  double median, p99, max;
};
inline Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {0, 0, 0};
  return {v[v.size() / 2], v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))], v.back()};
}

}  // namespace deskbench
