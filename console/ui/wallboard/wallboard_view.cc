#include "ui/wallboard/wallboard_view.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <string>

#include "agents/agent_tile.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/header_figures.h"
#include "settings/reg_util.h"
#include "settings/seconds_hms.h"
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

// Sizes for a wall seen from across the room, scaled with the screen: on 1920 x 1080 the
// agents' text is 20 pixels high. The agent tile's size follows from its seven lines and its
// longest line ("상담원[1001 (김민준)]"); channel tiles are as large as the area lets all of
// them be, a little more than twice as wide as high.
constexpr int kAgentPixelsPerScreenLine = 54;  // screen height / this = the agents' text size
constexpr int kMinAgentPixels = 12;
constexpr double kAgentTileWidthPerPixel = 13.5;
constexpr int kAgentTileLines = 7;  // a blank line, the group, a blank line, name, extension, state, time
constexpr double kChannelTileAspect = 2.0;

// The seconds a channel has been in its state, short: "04:05", "1:02:03" from an hour up.
std::string Elapsed(int seconds) {
  if (seconds >= 3600) return SecondsToHMS(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", std::max(seconds, 0) / 60, std::max(seconds, 0) % 60);
  return text;
}

// A compact channel tile: the number and the time in its state, then the state's text (which
// also picks the tile's colours, as in the console's grid).
std::string CompactChannelText(const RecReadData& e) {
  char number[16];
  std::snprintf(number, sizeof number, "%3.3d", e.ChannelNo);
  return std::string("<B>") + number + "</B> " + Elapsed(e.Seconds) + "<BR>" + e.StateText;
}

// The agent figures' backgrounds: waiting customers, ready, logged in.
const char* const kAgentBacks[3] = {"#000000", "#1B5E20", "#0D47A1"};

// `ring`: a thick frame in that colour (the queue alarm), else none.
QString FigureStyle(const QString& colour, const QString& back, int pixels, const QString& ring = QString()) {
  const QString border = ring.isEmpty() ? QStringLiteral("border: 6px solid %1;").arg(back)
                                        : QStringLiteral("border: 6px solid %1;").arg(ring);
  return QStringLiteral("QLabel { color: %1; background: %2; font-size: %3px; font-weight: bold;"
                        " border-radius: 6px; padding: 2px 12px; %4 }")
      .arg(colour, back)
      .arg(pixels)
      .arg(border);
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
    title->setStyleSheet(QStringLiteral("QLabel { color: #E0E0E0; font-size: 20px; font-weight: bold; }"));
    b->addWidget(title);
    banners[static_cast<std::size_t>(i)] = MakeStaleBanner(box);
    b->addWidget(banners[static_cast<std::size_t>(i)]);
    auto* g = new AdvGrid(box);
    g->setObjectName(QStringLiteral("wallboardGrid%1").arg(i));
    g->SetCellColourRule(i == 2 ? AgentTileColours : ChannelTileColours);
    // The channels are sized to fit whole; only a floor larger than the wall scrolls.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(i == 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    b->addWidget(g, 1);
    grids[static_cast<std::size_t>(i)] = g;
    boxes[static_cast<std::size_t>(i)] = box;
    // The channels share what the agents leave, by their counts (240 CTI, 120 IVR).
    lay->addWidget(box, i == 0 ? 2 : i == 1 ? 1 : 0);
  }
  // With the agents alone, the room under them stays empty rather than stretch their tiles.
  lay->addStretch(0);
  const int stored = RegReadInteger(kMonitorKey, "Wallboard");
  if (stored > 0 && stored <= 7) grids_ = stored;
  SetGrids(grids_);
}

int WallboardView::ColumnsFor(int width, int minWidth) { return std::max(1, width / std::max(1, minWidth)); }

int WallboardView::AgentPixels(int screenHeight) {
  return std::max(kMinAgentPixels, screenHeight / kAgentPixelsPerScreenLine);
}

QSize WallboardView::ChannelTiles(int count, QSize area) {
  if (count <= 0 || area.width() <= 0 || area.height() <= 0) return {1, 1};
  int bestCols = 1;
  double best = -1;
  for (int cols = 1; cols <= count; ++cols) {
    const int rows = (count + cols - 1) / cols;
    const int w = area.width() / cols, h = area.height() / rows;
    if (w < 1 || h < 1) continue;
    const double scale = std::min(w / kChannelTileAspect, static_cast<double>(h));
    if (scale > best) {
      best = scale;
      bestCols = cols;
    }
  }
  return {bestCols, (count + bestCols - 1) / bestCols};
}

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
  const QSize area = g->viewport()->size();
  const QSize layout = ChannelTiles(count, area);
  const int cols = layout.width(), rows = layout.height();
  const int w = std::max(1, area.width() / cols), h = std::max(1, area.height() / rows);
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetDefaultColWidth(w);
  g->SetDefaultRowHeight(h);
  // Two lines in the tile; the longest is a state text of about seven Hangul characters.
  g->SetTilePixelSize(std::clamp(std::min(h * 3 / 10, w / 7), 9, 28));
  int n = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ++n;
      g->SetCell(c, r, n <= count && n < static_cast<int>(table.size())
                           ? CompactChannelText(table[static_cast<std::size_t>(n)])
                           : std::string());
    }
  }
  g->EndUpdate();
}

void WallboardView::FillAgents() {
  AdvGrid* g = grids[2];
  const AgentTable* agents = sources_.agents ? sources_.agents() : nullptr;
  const int count = agents != nullptr ? agents->AgentCount() : 0;
  const int pixels = AgentPixels(height());
  const int tileW = static_cast<int>(pixels * kAgentTileWidthPerPixel);
  // Its lines at the face's own line spacing (Hangul faces space their lines widely), the
  // white borders and a margin.
  QFont face = g->font();
  face.setPixelSize(pixels);
  face.setBold(true);
  const int tileH = QFontMetrics(face).lineSpacing() * kAgentTileLines + 14;
  const int width = g->width() - 2 * g->frameWidth();
  const int cols = ColumnsFor(width, tileW);
  const int rows = std::max((count + cols - 1) / cols, 1);
  g->SetTilePixelSize(pixels);
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetDefaultColWidth(width / cols);
  g->SetDefaultRowHeight(tileH);
  // As high as its rows, so that nothing grey is left under the last one; a floor too large
  // for half the wall scrolls there.
  g->setFixedHeight(std::min(rows * tileH, std::max(tileH, height() / 2)) + 2 * g->frameWidth());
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
  // As in the header: red is everyday; the alarm frames the box in its colour and blinks
  // between red and that colour inside (the wallboard is refreshed once a second).
  const QString alarmColour = QString::fromLatin1(kAlarmColour);
  const bool alarmPhase = queueAlarm && std::time(nullptr) % 2 == 0;
  agentFigures[0]->setStyleSheet(FigureStyle(
      alarmPhase ? QStringLiteral("black") : figureColour,
      alarmPhase ? alarmColour : (g.QueueCount > 0 ? QStringLiteral("#D50000") : QStringLiteral("#000000")), 56,
      queueAlarm ? alarmColour : QString()));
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
