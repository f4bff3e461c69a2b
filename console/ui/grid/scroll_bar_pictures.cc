/*
 * Keeps scroll-bar drawings as pixmaps keyed by every style-option field that changes a bar's
 * look, and passes all other drawing to the wrapped application style. On a cache miss the base
 * style draws the bar once into a new pixmap; every paint then copies that pixmap to the widget.
 */
#include "ui/grid/scroll_bar_pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace vantrik {

ScrollBarPictures* ScrollBarPictures::Instance() {
  // A function-local static, so the proxy and its base style are made once, on the first call, and
  // never deleted.
  static ScrollBarPictures* const style =
      new ScrollBarPictures(QStyleFactory::create(QApplication::style()->name()));
  return style;
}

void ScrollBarPictures::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr || bar->rect.isEmpty()) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // The device pixel ratio is part of the key, so a screen with another scale gets its own
  // picture.
  const qreal ratio = painter->device()->devicePixelRatioF();
  const QString key = QStringLiteral("vantrik-scrollbar-%1x%2@%3-o%4-r%5,%6-p%7,%8-s%9,%10-u%11-st%12-d%13-sc%14,%15-pal%16")
                          .arg(bar->rect.width())
                          .arg(bar->rect.height())
                          .arg(ratio)
                          .arg(static_cast<int>(bar->orientation))
                          .arg(bar->minimum)
                          .arg(bar->maximum)
                          .arg(bar->sliderPosition)
                          .arg(bar->sliderValue)
                          .arg(bar->singleStep)
                          .arg(bar->pageStep)
                          .arg(bar->upsideDown ? 1 : 0)
                          .arg(static_cast<int>(bar->state))
                          .arg(static_cast<int>(bar->direction))
                          .arg(static_cast<int>(bar->subControls))
                          .arg(static_cast<int>(bar->activeSubControls))
                          .arg(bar->palette.cacheKey());
  QPixmap picture;
  if (!QPixmapCache::find(key, &picture)) {
    // The pixmap has the bar's size in device pixels; the option's rect is moved to the origin so
    // the base style draws into the pixmap's corner, and drawPixmap puts it back at the bar's
    // position.
    picture = QPixmap(bar->rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QStyleOptionSlider at = *bar;
    at.rect.moveTo(0, 0);
    QPainter p(&picture);
    QProxyStyle::drawComplexControl(control, &at, &p, widget);
    p.end();
    QPixmapCache::insert(key, picture);
  }
  painter->drawPixmap(bar->rect.topLeft(), picture);
}

}  // namespace vantrik
