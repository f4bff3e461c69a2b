// The main window's status bar: one indicator per source of the console's figures (the CTI
// and IVR channel polls, the database, the CTI server session), green, amber or red as the
// health board judges it, each with the time of its last good answer; the tooltip says more.
#pragma once

#include <QStatusBar>
#include <array>

#include "supervision/health.h"

class QLabel;

namespace vantrik {

class HealthBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit HealthBar(QWidget* parent);
  void Refresh(const HealthBoard& board);

  std::array<QLabel*, kHealthSources> indicators{};
};

// The banner a grid shows while its data is old: dark red, white bold, hidden at first.
QLabel* MakeStaleBanner(QWidget* parent);

// "12:03:05" of a time today, "12-12 18:02" of an earlier day, "-" for never.
QString HealthTime(std::time_t at, std::time_t now);

}  // namespace vantrik
