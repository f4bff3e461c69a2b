/*
 * Lines items up left to right by their size hints and wraps when the next one would pass the
 * right edge. Arrange does the work both for setGeometry, where it places the items, and for
 * heightForWidth, where it only measures. Each line is as tall as its tallest item, and items are
 * centred vertically in it. Spacers from addSpacing never cause a wrap and are dropped at the
 * start of a line.
 */
#include "ui/widgets/flow_layout.h"

#include <QSpacerItem>
#include <QWidget>
#include <algorithm>

namespace vantrik {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}

// takeAt returns null once the list is empty, which ends the loop; deleting a widget item leaves
// its widget to its parent.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addSpacing(int pixels) { addItem(new QSpacerItem(pixels, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)); }

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Measures only: a zero-height rect of the asked width, nothing moved.
int FlowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as its widest item: everything else wraps.
  QSize size;
  // Widest and tallest of the items' minimum sizes, since any narrower width just wraps.
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Everything on one line: the sum of all hints plus one spacing per item, and the tallest height.
QSize FlowLayout::sizeHint() const {
  int width = 0, height = 0;
  for (const QLayoutItem* item : items_) {
    const QSize s = item->sizeHint();
    width += s.width() + spacing_;
    height = std::max(height, s.height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

// Returns the height used, from the rect's top through the last line plus the bottom margin.
int FlowLayout::Arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), lineHeight = 0;
  // Items on one line share its height, centred in it, so a label sits level with its box.
  QList<QPair<QLayoutItem*, QRect>> line;
  auto finishLine = [&] {
    for (auto& [item, r] : line) {
      // Centred in the line: a 20 px item in a 30 px line goes 5 px down.
      if (apply) item->setGeometry(QRect(r.x(), y + (lineHeight - r.height()) / 2, r.width(), r.height()));
    }
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    // Hidden items take no room.
    if (item->isEmpty()) continue;
    const QSize s = item->sizeHint();
    const bool spacer = item->spacerItem() != nullptr;
    // Wraps only when something is already on the line, so an item wider than the area still gets
    // a line of its own; right() is the last pixel, hence +1. Area 0..99, x at 70, item 40: 110 >
    // 100 wraps.
    if (x > area.x() && x + s.width() > area.right() + 1 && !spacer) {
      finishLine();
      y += lineHeight + spacing_;
      x = area.x();
      lineHeight = 0;
    }
    // This also drops a gap that comes right after a wrap.
    if (spacer && x == area.x()) continue;  // a gap has no place at the start of a line
    // An item wider than the area is narrowed to it; x still moves by its full hint, so the next
    // item wraps.
    line.append({item, QRect(x, 0, std::min(s.width(), area.width()), s.height())});
    x += s.width() + spacing_;
    lineHeight = std::max(lineHeight, s.height());
  }
  finishLine();
  const QMargins m = contentsMargins();
  return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace vantrik
