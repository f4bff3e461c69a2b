// The grids' scroll bars, drawn once for each look and copied from then on.
//
// The style fills a bar's groove with a gradient one line at a time and hands a tall bar to a
// pool of threads; a grid as tall as its 30 rows of tiles took longer over its two bars than
// over all 240 tiles, and on a busy machine waited for the pool besides. What a bar looks like
// follows from its style option alone (size, range, position, step, state, active part,
// palette), so its picture is kept in the process's pixmap cache under that and drawn again
// while none of it changes. Everything else is the application's style, unchanged.
#pragma once

#include <QProxyStyle>

namespace vantrik {

class ScrollBarPictures : public QProxyStyle {
  Q_OBJECT
 public:
  // The one instance, made on first use over a new instance of the application's style, and
  // kept for the life of the process (widgets do not own the styles they are given).
  static ScrollBarPictures* Instance();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;

 private:
  explicit ScrollBarPictures(QStyle* base) : QProxyStyle(base) {}
};

}  // namespace vantrik
