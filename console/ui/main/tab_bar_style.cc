/*
 * Sizes each tab to its caption's width plus 12 pixels either side and 30 high, so a 60-pixel
 * caption gives 84 x 30; every other size comes from the base style.
 */
#include "ui/main/tab_bar_style.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionTab>

namespace vantrik {

// A new instance is made by name because QProxyStyle takes ownership of its base style.
TabBarStyle::TabBarStyle(QObject* parent) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
  setParent(parent);
}

QSize TabBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
  if (type != CT_TabBarTab) return QProxyStyle::sizeFromContents(type, option, size, widget);
  const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
  if (tab == nullptr) return QProxyStyle::sizeFromContents(type, option, size, widget);
  const int caption = tab->fontMetrics.horizontalAdvance(tab->text);
  return QSize(caption + 2 * kCaptionPadding, kTabHeight);
}

}  // namespace vantrik
