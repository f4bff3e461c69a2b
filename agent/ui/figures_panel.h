// "My figures for today": the agent's own calls answered, missed and made, talk time in total
// and on average, and the time in each not-ready reason since the working day began.
#pragma once

#include <QWidget>
#include <map>

#include "session/day_figures.h"

class QLabel;

namespace desk {

class FiguresPanel : public QWidget {
  Q_OBJECT
 public:
  explicit FiguresPanel(QWidget* parent = nullptr);
  void ShowFigures(const DayFigures& figures, std::int64_t dayStartMs);
  void ShowUnavailable(const QString& why);

 private:
  QLabel* since_;
  QLabel* answered_;
  QLabel* missed_;
  QLabel* outbound_;
  QLabel* talk_;
  QLabel* average_;
  // One row per not-ready reason the desk offers ("figReason_12"), then any other code's time.
  std::map<int, QLabel*> reasons_;
  QLabel* otherReasons_;
};

}  // namespace desk
