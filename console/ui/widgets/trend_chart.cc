/*
 * Paints the last kMinutes minutes up to now on every paint: a dark frame, a caption, three
 * polylines from the series, a dashed threshold line and the newest sample's figures at the top
 * right. The vertical scale runs from zero to the largest point or the threshold, at least 1, and
 * seconds since the start map onto the plot's width. Large mode widens padding, type and pens.
 * With a null series only the frame, caption and axis are drawn.
 */
#include "ui/widgets/trend_chart.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

namespace vantrik {

TrendChart::TrendChart(const TrendSeries* series, QWidget* parent) : QWidget(parent), series_(series) {
  setObjectName(QStringLiteral("trendChart"));
  setToolTip(QString::fromUtf8("최근 60분: 대기고객(빨강), 상담대기(초록), 로그인(파랑)"));
}

void TrendChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // One pixel in from the right and bottom so the frame lies within the widget.
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  p.fillRect(frame, QColor(0x1E, 0x1E, 0x1E));
  const int pad = large_ ? 12 : 4;
  // On a wall the labels grow with the chart, which grows with the screen.
  const int textPx = large_ ? std::max(16, height() / 8) : 10;
  // Plot starts below the caption row: padding plus the text size, and 2 px more on a wall.
  const QRectF plot = QRectF(frame).adjusted(pad, pad + textPx + (large_ ? 2 : 0), -pad, -pad);
  QFont f = font();
  f.setPixelSize(textPx);
  p.setFont(f);
  p.setPen(QColor(0xBD, 0xBD, 0xBD));
  p.drawText(QRectF(frame).adjusted(pad, 1, -pad, 0), Qt::AlignLeft | Qt::AlignTop,
             QString::fromUtf8("최근 60분"));

  const std::time_t end = std::time(nullptr);
  const std::time_t start = end - kMinutes * 60;
  struct Line {
    std::int32_t TrendSample::*value;
    QColor colour;
    std::vector<TrendPoint> points;
  };
  // Drawn in this order, so waiting customers' red line lies on top.
  Line lines[] = {{&TrendSample::loggedIn, QColor(0x42, 0xA5, 0xF5), {}},
                  {&TrendSample::ready, QColor(0x66, 0xBB, 0x6A), {}},
                  {&TrendSample::waiting, QColor(0xEF, 0x53, 0x50), {}}};
  // One column per plot pixel, at least one even when the widget has collapsed.
  const int columns = std::max(1, static_cast<int>(plot.width()));
  // Starts at the threshold so the dashed line stays inside, and at least 1 so the scale never
  // divides by zero: points up to 8 and threshold 12 give a top of 12.
  int top = std::max(threshold_, 1);
  for (Line& line : lines) {
    // The member pointer picks the sample field for this line.
    if (series_ != nullptr) line.points = series_->Columns(start, end, columns, line.value);
    for (const TrendPoint& point : line.points) top = std::max(top, point.value);
  }
  const double yScale = plot.height() / top;
  const double xScale = plot.width() / static_cast<double>(kMinutes * 60);
  auto x = [&](std::time_t t) { return plot.left() + static_cast<double>(t - start) * xScale; };
  auto y = [&](int v) { return plot.bottom() - v * yScale; };

  p.setPen(QPen(QColor(0x42, 0x42, 0x42), 1));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  // No dashed line while no threshold is set.
  if (threshold_ > 0) {
    p.setPen(QPen(QColor(0xFF, 0x17, 0x44), 1, Qt::DashLine));
    p.drawLine(QPointF(plot.left(), y(threshold_)), QPointF(plot.right(), y(threshold_)));
  }
  for (const Line& line : lines) {
    if (line.points.empty()) continue;
    QPolygonF polyline;
    polyline.reserve(static_cast<qsizetype>(line.points.size()));
    for (const TrendPoint& point : line.points) polyline.append(QPointF(x(point.at), y(point.value)));
    p.setPen(QPen(line.colour, large_ ? 2.5 : 1.5));
    p.drawPolyline(polyline);
  }
  // The figures appear only while the newest sample lies within the window, in the same order as
  // the tooltip names them.
  if (series_ != nullptr && series_->size() > 0 && series_->All().back().at >= start) {
    const TrendSample& last = series_->All().back();
    p.setPen(QColor(0xEE, 0xEE, 0xEE));
    p.drawText(QRectF(frame).adjusted(pad, 1, -pad, 0), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("%1 / %2 / %3").arg(last.waiting).arg(last.ready).arg(last.loggedIn));
  }
}

}  // namespace vantrik
