/*
 * Keeps the day's samples in strictly rising time order, which Add enforces. Since and Columns
 * rely on that order to find their start with a binary search. Columns then walks forward,
 * grouping samples by the pixel column their time falls in.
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
  if (!samples_.empty() && sample.at <= samples_.back().at) return;
  samples_.push_back(sample);
}

namespace {

std::vector<TrendSample>::const_iterator FirstFrom(const std::vector<TrendSample>& samples, std::time_t from) {
  return std::lower_bound(samples.begin(), samples.end(), from,
                          [](const TrendSample& s, std::time_t t) { return s.at < t; });
}

}  // namespace

std::vector<TrendSample> TrendSeries::Since(std::time_t from) const {
  return std::vector<TrendSample>(FirstFrom(samples_, from), samples_.end());
}

std::vector<TrendPoint> TrendSeries::Columns(std::time_t from, std::time_t to, int columns,
                                             std::int32_t TrendSample::*field) const {
  std::vector<TrendPoint> points;
  if (columns < 1 || to < from) return points;
  const double span = static_cast<double>(to - from) + 1;
  auto it = FirstFrom(samples_, from);
  while (it != samples_.end() && it->at <= to) {
    // E.g. from 1000 to 4599 in 180 columns, a sample at 1226 lands at 226*180/3600 = 11.3, column
    // 11.
    const int column = static_cast<int>(static_cast<double>(it->at - from) * columns / span);
    // The slice's samples: [it, end).
    auto end = it;
    TrendPoint low{it->at, (*it).*field}, high = low;
    while (end != samples_.end() && end->at <= to &&
           static_cast<int>(static_cast<double>(end->at - from) * columns / span) == column) {
      const TrendPoint p{end->at, (*end).*field};
      if (p.value < low.value) low = p;
      if (p.value > high.value) high = p;
      ++end;
    }
    const TrendPoint first{it->at, (*it).*field}, last{(end - 1)->at, (*(end - 1)).*field};
    // Strict comparisons keep the earliest lowest and earliest highest sample. In a flat slice
    // low, high and first are the same point.
    const bool lowFirst = low.at <= high.at;
    for (const TrendPoint& p : {first, lowFirst ? low : high, lowFirst ? high : low, last})
      if (points.empty() || !(points.back() == p)) points.push_back(p);
    it = end;
  }
  return points;
}

}  // namespace vantrik
