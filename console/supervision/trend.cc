/*
 * Holds one day's samples in strictly rising time order, so Since can binary-search them; a new
 * day empties the series.
 */
#include "supervision/trend.h"

#include <algorithm>

namespace vantrik {

void TrendSeries::Add(const TrendSample& sample, int day) {
  if (day != day_) {
    samples_.clear();
    samples_.shrink_to_fit();
    day_ = day;
  }
  // A sample that is not later than the last one, including a duplicate time, is dropped.
  if (!samples_.empty() && sample.at <= samples_.back().at) return;
  samples_.push_back(sample);
}

std::vector<TrendSample> TrendSeries::Since(std::time_t from) const {
  const auto first = std::lower_bound(samples_.begin(), samples_.end(), from,
                                      [](const TrendSample& s, std::time_t t) { return s.at < t; });
  return std::vector<TrendSample>(first, samples_.end());
}

}  // namespace vantrik
