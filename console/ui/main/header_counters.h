// The main window's header: the three agent counters (waiting customers, ready agents,
// logged-in agents), the last hour's chart of them, and today's four call counters, each a
// caption panel holding a value panel. The panels carry the names the main window's handlers
// have always used.
#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace vdb {
struct CallStats;
}

namespace vantrik {

class TrendChart;
class TrendSeries;

class HeaderCounters : public QWidget {
  Q_OBJECT
 public:
  // `trend` (not owned) feeds the chart.
  HeaderCounters(const TrendSeries* trend, QWidget* parent);

  // The caption panels in their colour pairs (applied once, at first showing).
  void ApplyColours();
  // The agent counters from the console state; the queue box is red while customers wait.
  // While the queue alarm is on, the box is framed in the alarm colour and blinks between red
  // and that colour: `blinkOn` alternates each second. A
  // non-empty `staleText` marks the figures as old (greyed, the text as their tooltip).
  void ShowAgentCounters(bool queueAlarm = false, bool blinkOn = false, const QString& staleText = QString());
  void ShowCallStats(const vdb::CallStats& stats);

  QFrame *Panel_pNumOfQueue, *Panel_pNumOfReady, *Panel_pNumOfLogin;
  QFrame *panel_TotCall, *panel_Inbound, *panel_Outbound, *panel_MissCall;
  QLabel *pNumOfQueue, *pNumOfReady, *pNumOfLogin;
  QLabel *pTotCall, *pConnectCall, *pOutbound, *pMissCall;
  TrendChart* trendChart;

  // The colour of old figures.
  static const char* const kStaleFigureColour;
  // The frame of the waiting-customers box while the queue alarm is on.
  static const int kAlarmRingWidth;

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vantrik
