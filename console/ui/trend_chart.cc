/*
 * Draws the last kMinutes of a TrendSeries as three lines (logged in, ready, waiting) on a dark
 * panel, with a dashed line at the queue threshold when one is set and the latest sample's figures
 * in the top-right corner. The vertical scale fits the largest figure or the threshold, whichever
 * is higher, and the horizontal scale maps the window onto the plot's width. large_ enlarges the
 * padding, the type and the pens for the wallboard.
 */
#include "ui/trend_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vantrik {

// series may be null; paintEvent then draws the frame and the title with no lines.
TrendChart::TrendChart(const TrendSeries* series, QWidget* parent) : QWidget(parent), series_(series) {
  setObjectName(QStringLiteral("trendChart"));
  setToolTip(QString::fromUtf8("최근 60분: 대기고객(빨강), 상담대기(초록), 로그인(파랑)"));
}

void TrendChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  p.fillRect(frame, QColor(0x1E, 0x1E, 0x1E));
  const int pad = large_ ? 12 : 4;
  // The top inset leaves room for the title drawn above the plot.
  const QRectF plot = QRectF(frame).adjusted(pad, pad + (large_ ? 18 : 10), -pad, -pad);
  QFont f = font();
  f.setPixelSize(large_ ? 16 : 10);
  p.setFont(f);
  p.setPen(QColor(0xBD, 0xBD, 0xBD));
  p.drawText(QRectF(frame).adjusted(pad, 1, -pad, 0), Qt::AlignLeft | Qt::AlignTop,
             QString::fromUtf8("최근 60분"));

  const std::time_t end = std::time(nullptr);
  const std::time_t start = end - kMinutes * 60;
  const std::vector<TrendSample> samples = series_ != nullptr ? series_->Since(start) : std::vector<TrendSample>();
  // The scale's top is at least the threshold and at least 1, so the threshold line stays inside
  // the plot and an all-zero series avoids dividing by zero; for example, a threshold of 5 with
  // samples up to 3 gives a top of 5.
  int top = std::max(threshold_, 1);
  for (const TrendSample& s : samples) top = std::max({top, s.waiting, s.ready, s.loggedIn});
  const double yScale = plot.height() / top;
  const double xScale = plot.width() / static_cast<double>(kMinutes * 60);
  // Maps a time from start..end onto the plot's left..right edges.
  auto x = [&](std::time_t t) { return plot.left() + static_cast<double>(t - start) * xScale; };
  auto y = [&](int v) { return plot.bottom() - v * yScale; };

  p.setPen(QPen(QColor(0x42, 0x42, 0x42), 1));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  if (threshold_ > 0) {
    p.setPen(QPen(QColor(0xFF, 0x17, 0x44), 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), y(threshold_)), QPointF(plot.right(), y(threshold_)));
  }
  struct Line {
    int TrendSample::*value;
    QColor colour;
  };
  // Waiting is drawn last, so its red line lies over the other two.
  const Line lines[] = {{&TrendSample::loggedIn, QColor(0x42, 0xA5, 0xF5)},
                        {&TrendSample::ready, QColor(0x66, 0xBB, 0x6A)},
                        {&TrendSample::waiting, QColor(0xEF, 0x53, 0x50)}};
  for (const Line& line : lines) {
    // An empty series draws no lines, which also keeps front() from being called on it.
    if (samples.empty()) break;
    QPainterPath path;
    path.moveTo(x(samples.front().at), y(samples.front().*line.value));
    for (const TrendSample& s : samples) path.lineTo(x(s.at), y(s.*line.value));
    p.setPen(QPen(line.colour, large_ ? 2.5 : 1.5));
    p.drawPath(path);
  }
  if (!samples.empty()) {
    const TrendSample& last = samples.back();
    p.setPen(QColor(0xEE, 0xEE, 0xEE));
    // The newest sample's figures, in the order waiting / ready / logged in.
    p.drawText(QRectF(frame).adjusted(pad, 1, -pad, 0), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("%1 / %2 / %3").arg(last.waiting).arg(last.ready).arg(last.loggedIn));
  }
}

}  // namespace vantrik
