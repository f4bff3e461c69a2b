// A label for figures that must never be cut: it paints its text in the largest bold font, up to
// its design size, whose text fits its contents, so that a narrow window shows "40000" smaller
// rather than "400". Used by the header's value panels. The owner sets the text and colours as
// on any QLabel; the label owns only the choice of font size.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace vantrik {

class FitLabel : public QLabel {
  Q_OBJECT
 public:
  // `designPixels`: the font's pixel size when there is room; `floorPixels`: the smallest it
  // goes, which the label's minimum size keeps room for with `reserve` (e.g. "99999").
  FitLabel(const QString& text, int designPixels, int floorPixels, const QString& reserve, QWidget* parent);

  // Another design size and floor (a wall screen scales its figures with its height).
  void SetPixels(int designPixels, int floorPixels);
  // The font the text is painted in at the label's current size.
  QFont PaintedFont() const;
  QSize minimumSizeHint() const override;
  // The width `text` needs at the design size, sides included.
  int DesignWidth(const QString& text) const;
  // A frame of `width` pixels in `colour` inside the label's edge (an invalid colour: none);
  // it marks an alarm without moving the figure.
  void SetRing(const QColor& colour, int width);
  QColor Ring() const { return ring_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int design_, floor_;
  QString reserve_;
  QColor ring_;
  int ringWidth_ = 0;
};

}  // namespace vantrik
