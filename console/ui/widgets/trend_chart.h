// A small painted chart of the agent figures over the last hour: waiting customers (red),
// ready agents (green) and logged-in agents (blue), from the trend series the main window
// samples every second, with the queue alarm's threshold as a dashed line when one is set.
// The series is not owned; it outlives the chart.
#pragma once

#include <QWidget>

#include "supervision/trend.h"

namespace vantrik {

class TrendChart : public QWidget {
  Q_OBJECT
 public:
  TrendChart(const TrendSeries* series, QWidget* parent);

  void SetThreshold(int waiting) { threshold_ = waiting; }
  // Larger type and lines, for the wallboard.
  void SetLarge(bool large) { large_ = large; }
  static constexpr int kMinutes = 60;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TrendSeries* series_;
  int threshold_ = 0;
  bool large_ = false;
};

}  // namespace vantrik
