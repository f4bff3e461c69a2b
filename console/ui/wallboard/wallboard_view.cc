#include "ui/wallboard/wallboard_view.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "agents/agent_tile.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"
#include "supervision/health_text.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_view.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/widgets/health_bar.h"
#include "tiles/tile_text.h"
#include "ui/widgets/trend_chart.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Tiles narrower than this are hard to read from across a room.
constexpr int kChannelTileWidth = 150;
constexpr int kChannelTileHeight = 64;
constexpr int kAgentTileWidth = 190;
constexpr int kAgentTileHeight = 104;

// The agent figures' backgrounds: waiting customers, ready, logged in.
const char* const kAgentBacks[3] = {"#000000", "#1B5E20", "#0D47A1"};

QString FigureStyle(const QString& colour, const QString& back, int pixels) {
  return QStringLiteral("QLabel { color: %1; background: %2; font-size: %3px; font-weight: bold;"
                        " border-radius: 6px; padding: 2px 18px; }")
      .arg(colour, back)
      .arg(pixels);
}

QLabel* Figure(QWidget* parent, const char* caption, QLabel** value, int pixels, const char* back) {
  auto* box = new QLabel(parent);
  box->setText(U(caption));
  box->setAlignment(Qt::AlignCenter);
  box->setStyleSheet(QStringLiteral("QLabel { color: #BDBDBD; font-size: 18px; font-weight: bold; }"));
  auto* v = new QLabel(QStringLiteral("0"), parent);
  v->setAlignment(Qt::AlignCenter);
  v->setStyleSheet(FigureStyle(QStringLiteral("white"), QString::fromLatin1(back), pixels));
  *value = v;
  return box;
}

}  // namespace

WallboardView::WallboardView(const Sources& sources) : QWidget(nullptr), sources_(sources) {
  setObjectName(QStringLiteral("wallboard"));
  setWindowTitle(U(kAppTitle) + U(" - 상황판"));
  setStyleSheet(QStringLiteral("#wallboard { background: #121212; }"));
  setAttribute(Qt::WA_StyledBackground);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(12, 8, 12, 8);

  auto* head = new QHBoxLayout();
  const char* const agentCaptions[3] = {"대기고객", "상담대기", "로그인"};
  for (int i = 0; i < 3; ++i) {
    auto* col = new QVBoxLayout();
    col->addWidget(Figure(this, agentCaptions[i], &agentFigures[static_cast<std::size_t>(i)], 56, kAgentBacks[i]));
    col->addWidget(agentFigures[static_cast<std::size_t>(i)]);
    head->addLayout(col);
  }
  chart = new TrendChart(sources.trend, this);
  chart->SetLarge(true);
  chart->setMinimumSize(360, 120);
  head->addWidget(chart, 2);
  const char* const callCaptions[4] = {"금일전체콜", "인바운드", "아웃바운드", "미연결"};
  for (int i = 0; i < 4; ++i) {
    auto* col = new QVBoxLayout();
    col->addWidget(Figure(this, callCaptions[i], &callFigures[static_cast<std::size_t>(i)], 34, "#263238"));
    col->addWidget(callFigures[static_cast<std::size_t>(i)]);
    head->addLayout(col);
  }
  lay->addLayout(head);

  const char* const titles[3] = {"CTI 채널", "IVR 채널", "상담원"};
  for (int i = 0; i < 3; ++i) {
    auto* box = new QWidget(this);
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(0, 6, 0, 0);
    b->setSpacing(2);
    auto* title = new QLabel(U(titles[i]), box);
    title->setStyleSheet(QStringLiteral("QLabel { color: #E0E0E0; font-size: 16px; font-weight: bold; }"));
    b->addWidget(title);
    banners[static_cast<std::size_t>(i)] = MakeStaleBanner(box);
    b->addWidget(banners[static_cast<std::size_t>(i)]);
    auto* g = new AdvGrid(box);
    g->setObjectName(QStringLiteral("wallboardGrid%1").arg(i));
    g->SetCellColourRule(i == 2 ? AgentTileColours : ChannelTileColours);
    g->SetDefaultRowHeight(i == 2 ? kAgentTileHeight : kChannelTileHeight);
    b->addWidget(g, 1);
    grids[static_cast<std::size_t>(i)] = g;
    boxes[static_cast<std::size_t>(i)] = box;
    lay->addWidget(box, i == 2 ? 3 : 2);
  }
  const int stored = RegReadInteger(kMonitorKey, "Wallboard");
  if (stored > 0 && stored <= 7) grids_ = stored;
  SetGrids(grids_);
}

int WallboardView::ColumnsFor(int width, int minWidth) { return std::max(1, width / std::max(1, minWidth)); }

void WallboardView::SetGrids(int choice) {
  grids_ = choice & 7;
  for (int i = 0; i < 3; ++i) boxes[static_cast<std::size_t>(i)]->setVisible((grids_ & (1 << i)) != 0);
}

void WallboardView::Open() {
  // The whole screen even where no window manager honours the full-screen request.
  if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->geometry());
  showFullScreen();
  raise();
  activateWindow();
  Refresh();
}

void WallboardView::Leave() { hide(); }

void WallboardView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
    Leave();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WallboardView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const char* const names[3] = {"CTI 채널", "IVR 채널", "상담원"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = menu.addAction(U(names[i]));
    a->setCheckable(true);
    a->setChecked((grids_ & (1 << i)) != 0);
    connect(a, &QAction::toggled, this, [this, i](bool on) {
      const int next = on ? (grids_ | (1 << i)) : (grids_ & ~(1 << i));
      if (next == 0) return;  // one grid at least
      SetGrids(next);
      RegWriteInteger(kMonitorKey, "Wallboard", next);
      Refresh();
    });
  }
  menu.addSeparator();
  connect(menu.addAction(U("상황판 닫기 (Esc)")), &QAction::triggered, this, &WallboardView::Leave);
  menu.exec(event->globalPos());
}

void WallboardView::FillChannels(int which, const ChannelTable& table, int shown, int limit) {
  AdvGrid* g = grids[static_cast<std::size_t>(which)];
  const int count = std::min(shown, limit);
  const int cols = ColumnsFor(g->viewport()->width(), kChannelTileWidth);
  const int rows = (count + cols - 1) / cols;
  g->SetColCount(cols);
  g->SetRowCount(std::max(rows, 1));
  g->SetDefaultColWidth(g->viewport()->width() / cols);
  int n = 0;
  for (int r = 0; r < std::max(rows, 1); ++r) {
    for (int c = 0; c < cols; ++c) {
      ++n;
      g->SetCell(c, r, n <= count && n < static_cast<int>(table.size()) ? ChannelCellText(table[static_cast<std::size_t>(n)])
                                                                       : std::string());
    }
  }
  g->EndUpdate();
}

void WallboardView::FillAgents() {
  AdvGrid* g = grids[2];
  const AgentTable* agents = sources_.agents ? sources_.agents() : nullptr;
  const int count = agents != nullptr ? agents->AgentCount() : 0;
  const int cols = ColumnsFor(g->viewport()->width(), kAgentTileWidth);
  const int rows = std::max((count + cols - 1) / cols, 1);
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetDefaultColWidth(g->viewport()->width() / cols);
  int k = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ++k;
      if (k > count) {
        g->SetCell(c, r, std::string());
        g->SetAlarm(c, r, false);
        continue;
      }
      const RAgentState& a = agents->Entry(k);
      g->SetCell(c, r, AgentCellText(a));
      g->SetAlarm(c, r, sources_.alarms != nullptr && StateAlarm(*sources_.alarms, a.State, a.KeepTime));
    }
  }
  g->EndUpdate();
}

void WallboardView::Refresh() {
  if (!isVisible()) return;
  const ConsoleState& g = Globals();
  const int figures[3] = {g.QueueCount, g.ReadyCount, g.LoginCount};
  for (int i = 0; i < 3; ++i) agentFigures[static_cast<std::size_t>(i)]->setText(QString::number(figures[i]));
  const bool queueAlarm = sources_.alarms != nullptr && QueueAlarm(*sources_.alarms, g.QueueCount);
  // Figures the CTI session no longer confirms stay, greyed, with the time they are from.
  const bool figuresStale = sources_.health != nullptr && AgentFiguresStale(*sources_.health);
  const QString staleText =
      figuresStale ? QString::fromStdString(AgentFiguresStaleText(*sources_.health, std::time(nullptr))) : QString();
  const QString figureColour = figuresStale ? QStringLiteral("#8C8C8C") : QStringLiteral("white");
  agentFigures[0]->setStyleSheet(FigureStyle(
      queueAlarm ? QStringLiteral("black") : figureColour,
      queueAlarm ? QStringLiteral("#FFD600") : (g.QueueCount > 0 ? QStringLiteral("#D50000") : QStringLiteral("#000000")),
      56));
  for (int i = 1; i < 3; ++i) {
    agentFigures[static_cast<std::size_t>(i)]->setStyleSheet(FigureStyle(figureColour, QString::fromLatin1(kAgentBacks[i]), 56));
  }
  for (int i = 0; i < 3; ++i) agentFigures[static_cast<std::size_t>(i)]->setToolTip(staleText);
  chart->SetThreshold(sources_.alarms != nullptr ? sources_.alarms->queueThreshold : 0);
  chart->update();
  if (grids_ & kCtiGrid) FillChannels(0, g.CtiChannels, g.CtiShownCount, kCtiChannels);
  if (grids_ & kIvrGrid) FillChannels(1, g.IvrChannels, g.IvrShownCount, kIvrChannels);
  if (grids_ & kAgentGrid) FillAgents();
  if (sources_.health != nullptr) {
    const HealthSource sources[3] = {HealthSource::kCtiPoll, HealthSource::kIvrPoll, HealthSource::kCtiSession};
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < 3; ++i) {
      const SourceHealth& h = sources_.health->Get(sources[i]);
      QLabel* banner = banners[static_cast<std::size_t>(i)];
      const bool stale = sources_.health->Stale(sources[i]);
      if (stale) banner->setText(QString::fromUtf8(StaleBannerText(h, now)));
      banner->setVisible(stale);
    }
  }
}

}  // namespace vantrik
