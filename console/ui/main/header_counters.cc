#include "ui/main/header_counters.h"

#include <QFrame>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "db/call_stats.h"
#include "settings/console_state.h"
#include "settings/header_figures.h"
#include "settings/win_colour.h"
#include "ui/widgets/fit_label.h"
#include "ui/widgets/paint_pair.h"
#include "ui/widgets/trend_chart.h"

namespace vantrik {
namespace {

// A caption panel (silver, black bold caption on the left) holding a value panel (black,
// white bold figures of height 24). On a narrow window the caption goes above the figures
// (HeaderCounters::resizeEvent), and both get smaller rather than lose characters: a cut
// "40000" would read as 400.
QFrame* CounterPanel(QWidget* parent, const char* name, const char* caption, const char* valueName,
                     const char* design, QLabel** value) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  PaintPair(panel, 0xC0C0C0, 0);
  auto* lay = new QBoxLayout(QBoxLayout::LeftToRight, panel);
  lay->setContentsMargins(4, 2, 4, 2);
  lay->setSpacing(2);
  const QString text = QString::fromUtf8(caption);
  auto* cap = new FitLabel(text, 13, 9, text.trimmed(), panel);
  cap->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lay->addWidget(cap);
  auto* val = new FitLabel(QString::fromLatin1(design), 24, 12, QStringLiteral("99999"), panel);
  val->setObjectName(QString::fromLatin1(valueName));
  val->setAlignment(Qt::AlignCenter);
  PaintPair(val, 0, 0xFFFFFF);
  lay->addWidget(val, 1);
  *value = val;
  return panel;
}

}  // namespace

const char* const HeaderCounters::kStaleFigureColour = "#8C8C8C";
const int HeaderCounters::kAlarmRingWidth = 5;

HeaderCounters::HeaderCounters(const TrendSeries* trend, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel12"));
  setFixedHeight(73);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(2, 2, 2, 2);
  auto* Panel4 = new QWidget(this);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  auto* l4 = new QHBoxLayout(Panel4);
  l4->setContentsMargins(0, 0, 0, 0);
  Panel_pNumOfQueue = CounterPanel(Panel4, kHeaderFigures[0].panel, kHeaderFigures[0].caption, "pNumOfQueue", "456", &pNumOfQueue);
  Panel_pNumOfReady = CounterPanel(Panel4, kHeaderFigures[1].panel, kHeaderFigures[1].caption, "pNumOfReady", "456", &pNumOfReady);
  Panel_pNumOfLogin = CounterPanel(Panel4, kHeaderFigures[2].panel, kHeaderFigures[2].caption, "pNumOfLogin", "456", &pNumOfLogin);
  l4->addWidget(Panel_pNumOfQueue);
  l4->addWidget(Panel_pNumOfReady);
  l4->addWidget(Panel_pNumOfLogin);
  auto* Panel5 = new QWidget(this);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  auto* l5 = new QHBoxLayout(Panel5);
  l5->setContentsMargins(0, 0, 0, 0);
  panel_TotCall = CounterPanel(Panel5, kHeaderFigures[3].panel, kHeaderFigures[3].caption, "pTotCall", "0", &pTotCall);
  panel_Inbound = CounterPanel(Panel5, kHeaderFigures[4].panel, kHeaderFigures[4].caption, "pConnectCall", "0", &pConnectCall);
  panel_Outbound = CounterPanel(Panel5, kHeaderFigures[5].panel, kHeaderFigures[5].caption, "pOutbound", "0", &pOutbound);
  panel_MissCall = CounterPanel(Panel5, kHeaderFigures[6].panel, kHeaderFigures[6].caption, "pMissCall", "0", &pMissCall);
  l5->addWidget(panel_TotCall);
  l5->addWidget(panel_Inbound);
  l5->addWidget(panel_Outbound);
  l5->addWidget(panel_MissCall);
  trendChart = new TrendChart(trend, this);
  // The chart gives up width before the figures do.
  trendChart->setMinimumWidth(90);
  trendChart->setMaximumWidth(180);
  lay->addWidget(Panel4, 3);
  lay->addWidget(trendChart, 1);
  lay->addWidget(Panel5, 4);
}

QSize HeaderCounters::minimumSizeHint() const {
  // What the boxes need with their captions above the figures, whichever way they stand now:
  // a window narrowed past the side-by-side minimum turns them (resizeEvent) rather than stop.
  int width = trendChart->minimumWidth() + 40;
  for (const QFrame* p : {Panel_pNumOfQueue, Panel_pNumOfReady, Panel_pNumOfLogin, panel_TotCall, panel_Inbound,
                          panel_Outbound, panel_MissCall}) {
    const QLayout* lay = p->layout();
    width += std::max(lay->itemAt(0)->widget()->minimumSizeHint().width(),
                      lay->itemAt(1)->widget()->minimumSizeHint().width()) + 14;
  }
  return {width, height()};
}

void HeaderCounters::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QFrame* const panels[7] = {Panel_pNumOfQueue, Panel_pNumOfReady, Panel_pNumOfLogin, panel_TotCall,
                             panel_Inbound,     panel_Outbound,    panel_MissCall};
  // Side by side only where every box holds its caption and five digits at full size; the
  // choice follows the header's width alone, which the boxes' arrangement does not change.
  int need = trendChart->maximumWidth() + 40;
  for (QFrame* p : panels) {
    const auto* lay = static_cast<const QBoxLayout*>(p->layout());
    const auto* value = static_cast<const FitLabel*>(lay->itemAt(1)->widget());
    need += lay->itemAt(0)->widget()->sizeHint().width() + value->DesignWidth(QStringLiteral("99999")) + 20;
  }
  const auto direction = width() >= need ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  for (QFrame* p : panels) {
    auto* lay = static_cast<QBoxLayout*>(p->layout());
    if (lay->direction() != direction) lay->setDirection(direction);
  }
}

void HeaderCounters::ApplyColours() {
  const ConsoleState& g = Globals();
  QFrame* const panels[7] = {Panel_pNumOfQueue, Panel_pNumOfReady, Panel_pNumOfLogin, panel_TotCall,
                             panel_Inbound,     panel_Outbound,    panel_MissCall};
  for (int i = 0; i < 7; ++i) {
    const HeaderFigure& f = kHeaderFigures[i];
    PaintPair(panels[i], f.agentPair ? g.AgentBackColors[f.pair] : g.BackColors[f.pair],
              f.agentPair ? g.AgentFontColors[f.pair] : g.FontColors[f.pair]);
  }
  // The value panels inside keep their own black and white.
  for (QLabel* v : {pNumOfQueue, pNumOfReady, pNumOfLogin, pTotCall, pConnectCall, pOutbound, pMissCall}) {
    PaintPair(v, 0, 0xFFFFFF);
  }
}

void HeaderCounters::ShowAgentCounters(bool queueAlarm, bool blinkOn, const QString& staleText) {
  const ConsoleState& g = Globals();
  const bool stale = !staleText.isEmpty();
  // Old figures are greyed: a red "3" must not read as three customers waiting now.
  const QColor figure = stale ? QColor(kStaleFigureColour) : QColor(255, 255, 255);
  // Red is the box's everyday colour while anyone waits; the alarm must read as more than
  // that: a thick frame in the alarm colour for as long as it lasts, and the box blinking
  // between red and that colour inside it.
  const QColor alarmColour(QString::fromLatin1(kAlarmColour));
  QPalette pal = pNumOfQueue->palette();
  QColor back = ColourFromWin(QueueBoxColour(g.QueueCount));
  if (queueAlarm && blinkOn) back = alarmColour;
  pal.setColor(QPalette::Window, back);
  pal.setColor(QPalette::WindowText, queueAlarm && blinkOn ? QColor(0, 0, 0) : figure);
  pNumOfQueue->setPalette(pal);
  static_cast<FitLabel*>(pNumOfQueue)->SetRing(queueAlarm ? alarmColour : QColor(), kAlarmRingWidth);
  for (QLabel* v : {pNumOfReady, pNumOfLogin}) {
    QPalette p = v->palette();
    p.setColor(QPalette::WindowText, figure);
    v->setPalette(p);
  }
  pNumOfQueue->setText(QString::number(g.QueueCount));
  pNumOfReady->setText(QString::number(g.ReadyCount));
  pNumOfLogin->setText(QString::number(g.LoginCount));
  for (QLabel* v : {pNumOfQueue, pNumOfReady, pNumOfLogin}) v->setToolTip(staleText);
  trendChart->update();
}

void HeaderCounters::ShowCallStats(const vdb::CallStats& stats) {
  pTotCall->setText(QString::number(stats.Total()));
  pConnectCall->setText(QString::number(stats.Inbound()));
  pMissCall->setText(QString::number(stats.Missed()));
  pOutbound->setText(QString::number(stats.Outbound()));
}

}  // namespace vantrik
