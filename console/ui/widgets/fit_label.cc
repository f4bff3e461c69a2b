/*
 * Paints a bold label's text at the largest pixel size from its design size down to its floor at
 * which the text fits the contents rect, less a few pixels on each side. The constructor and
 * SetPixels set the widget's font at the design size, so Qt's size hints and the layout see that
 * size, while PaintedFont steps down only when painting. minimumSizeHint asks for room for the
 * reserve text at the floor size. SetRing adds a frame drawn inside the edges before the text.
 */
#include "ui/widgets/fit_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace vantrik {
namespace {

// Returns a resized copy, so the label's own font keeps its design size while smaller sizes are
// tried.
QFont Sized(QFont f, int pixels) {
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

// Bold is set once here; SetPixels later changes only the pixel size and keeps it.
FitLabel::FitLabel(const QString& text, int designPixels, int floorPixels, const QString& reserve, QWidget* parent)
    : QLabel(text, parent), design_(designPixels), floor_(floorPixels), reserve_(reserve) {
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(design_);
  setFont(f);
}

void FitLabel::SetPixels(int designPixels, int floorPixels) {
  // Nothing changes, so a caller setting the same sizes every second causes no relayout or
  // repaint.
  if (designPixels == design_ && floorPixels == floor_) return;
  design_ = designPixels;
  // With a floor above the design size the loop below would not run and the floor would be
  // painted, larger than the design size; clamping caps it at the design size.
  floor_ = std::min(floorPixels, designPixels);
  QFont f = font();
  f.setPixelSize(design_);
  setFont(f);
  // The size hints depend on the font, so the layout must ask again.
  updateGeometry();
  update();
}

// Room left and right of the text, for a bold glyph's overhang.
constexpr int kSidePixels = 3;

QFont FitLabel::PaintedFont() const {
  const QRect room = contentsRect().adjusted(kSidePixels, 0, -kSidePixels, 0);
  // Down one pixel at a time: at most the design size minus the floor steps, a dozen or so.
  for (int px = design_; px > floor_; --px) {
    const QFontMetrics fm(Sized(font(), px));
    if (fm.horizontalAdvance(text()) <= room.width() && fm.height() <= room.height()) return Sized(font(), px);
  }
  return Sized(font(), floor_);
}

QSize FitLabel::minimumSizeHint() const {
  const QFontMetrics fm(Sized(font(), floor_));
  const QMargins m = contentsMargins();
  // Minimum width is the reserve text at floor size plus both side gaps and margins, so no layout
  // squeezes the label below that.
  return {fm.horizontalAdvance(reserve_) + 2 * kSidePixels + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

int FitLabel::DesignWidth(const QString& text) const {
  const QMargins m = contentsMargins();
  return QFontMetrics(Sized(font(), design_)).horizontalAdvance(text) + 2 * kSidePixels + m.left() + m.right();
}

void FitLabel::SetRing(const QColor& colour, int width) {
  if (colour == ring_ && width == ringWidth_) return;
  ring_ = colour;
  ringWidth_ = width;
  update();
}

void FitLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Four bands drawn inside the rect; QRect's bottom and right are the last pixel row and column,
  // hence the +1 so a band of width w ends on the edge.
  if (ring_.isValid() && ringWidth_ > 0) {
    const int w = ringWidth_;
    const QRect r = rect();
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), ring_);
    p.fillRect(QRect(r.left(), r.bottom() + 1 - w, r.width(), w), ring_);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), ring_);
    p.fillRect(QRect(r.right() + 1 - w, r.top(), w, r.height()), ring_);
  }
  p.setFont(PaintedFont());
  p.setPen(palette().color(foregroundRole()));
  // The text is placed in the whole contents rect; the narrowed room only chooses the size.
  p.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

}  // namespace vantrik
