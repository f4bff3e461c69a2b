// The day's course of the header's agent figures: waiting customers, ready agents and logged-in
// agents, one sample a second, kept in memory for the day and cleared when the day changes.
// The header's small chart, the wallboard's larger one and the web board read the same series.
// Plain C++; times are the wall clock's seconds.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

namespace vantrik {

struct TrendSample {
  std::time_t at = 0;
  std::int32_t waiting = 0;
  std::int32_t ready = 0;
  std::int32_t loggedIn = 0;
};

// One point of a drawn line: a sample's time and one of its figures.
struct TrendPoint {
  std::time_t at = 0;
  std::int32_t value = 0;
  bool operator==(const TrendPoint&) const = default;
};

class TrendSeries {
 public:
  // One sample at `at` (local day `day`, e.g. the date as yyyymmdd). A sample of a new day
  // clears the old day first; a sample not later than the last one is ignored.
  void Add(const TrendSample& sample, int day);
  // The samples from `from` on, oldest first.
  std::vector<TrendSample> Since(std::time_t from) const;
  // For drawing `field` from `from` to `to` (inclusive) at `columns` slices of time, one per
  // pixel: each slice gives its first, lowest, highest and last value in the order they came
  // (a point once where they coincide). A line through these looks, at that width, the same
  // as a line through every sample, which for an hour of seconds in a chart a few hundred
  // pixels wide would be ten points per pixel, laid out and stroked anew every second.
  std::vector<TrendPoint> Columns(std::time_t from, std::time_t to, int columns,
                                  std::int32_t TrendSample::*field) const;
  const std::vector<TrendSample>& All() const { return samples_; }
  std::size_t size() const { return samples_.size(); }

 private:
  std::vector<TrendSample> samples_;
  int day_ = 0;
};

}  // namespace vantrik
