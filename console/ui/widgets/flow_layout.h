// A layout that lines its items up left to right and starts a new line where the next one
// would not fit, as words in a paragraph: a toolbar that wraps on a narrow window rather than
// cut its last buttons off or widen the window past the screen. The layout owns its items.
#pragma once

#include <QLayout>
#include <QList>

namespace vantrik {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent, int spacing = 6);
  ~FlowLayout() override;

  // A gap of `pixels` before the next item (on the same line only).
  void addSpacing(int pixels);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int Arrange(const QRect& rect, bool apply) const;
  int spacing_;
  QList<QLayoutItem*> items_;
};

}  // namespace vantrik
