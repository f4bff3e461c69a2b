// The look of the main window's tab bar: tabs 30 pixels high with 12 pixels of room either side
// of their caption.
//
// A style sheet on the tab widget would say the same in one line, but a style sheet reaches every
// widget below the one it is set on: the whole CTI page (grid, agent window, their scroll bars)
// would then be polished and kept by the style sheet engine, about a megabyte of rules for two
// tab sizes. This style is set on the tab bar alone; everything else is the application's style.
#pragma once

#include <QProxyStyle>

namespace vantrik {

class TabBarStyle : public QProxyStyle {
  Q_OBJECT
 public:
  static constexpr int kTabHeight = 30;
  static constexpr int kCaptionPadding = 12;

  // Owned by `parent` (a widget does not own the style it is given).
  explicit TabBarStyle(QObject* parent);

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
};

}  // namespace vantrik
