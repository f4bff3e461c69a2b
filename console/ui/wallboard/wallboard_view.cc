#include "ui/wallboard/wallboard_view.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "agents/agent_tile.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/header_figures.h"
#include "settings/reg_util.h"
#include "settings/seconds_hms.h"
#include "settings/text_cp949.h"
#include "supervision/health_text.h"
#include "tiles/tile_markup.h"
#include "tiles/tile_text.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_view.h"
#include "ui/grid/tile_glyphs.h"
#include "ui/widgets/fit_label.h"
#include "ui/widgets/health_bar.h"
#include "ui/widgets/trend_chart.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Sizes for a wall seen from across the room, scaled with the screen's height: on 1920 x 1080
// the agents' text is 20 px and the figures 73 px (6.8% of the height).
constexpr int kAgentPixelsPerScreenLine = 54;  // screen height / this = the agents' text size
constexpr int kMinAgentPixels = 9;
constexpr double kFigureShare = 0.068;         // the figures' type, of the screen's height
constexpr int kCaptionLinesPerScreen = 60;     // captions, titles, health: height / this
// A tile's text starts 2 px in and may overhang 2 px (adv_grid.cc); a pixel or two more for
// the rounding of a face's metrics at another size.
constexpr int kTilePad = 6;
// The agents take at most this share of the screen's height; the channels the rest.
constexpr double kAgentShare = 0.36;

// The seconds a channel has been in its state, short: "04:05", "1:02:03" from an hour up.
std::string Elapsed(int seconds) {
  if (seconds >= 3600) return SecondsToHMS(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", std::max(seconds, 0) / 60, std::max(seconds, 0) % 60);
  return text;
}

// A compact channel tile: the number and the time in its state, then the state's text (which
// also picks the tile's colours, as in the console's grid). The leading blank keeps the first
// glyph clear of the tile's white edge.
std::string CompactChannelText(const RecReadData& e) {
  char number[16];
  std::snprintf(number, sizeof number, "%3.3d", e.ChannelNo);
  return std::string(" <B>") + number + "</B> " + Elapsed(e.Seconds) + "<BR> " + e.StateText;
}

// A compact agent tile: name and ID, state and time, group and extension; the same texts as
// the console's tile, so the same colour pair.
std::string CompactAgentText(const RAgentState& a, const std::string& stateText, int seconds) {
  return " <B>" + EscapeMiniHtml(a.AgentName) + "</B> (" + EscapeMiniHtml(a.AgentId) + ")<BR> <B>" + stateText +
         "</B> " + SecondsToHMS(seconds) + "<BR> " + EscapeMiniHtml(a.GroupName) + " / " + EscapeMiniHtml(a.Extension);
}

// Digits as zeros: a tile measures as wide whatever its number and time (the faces' digits
// share one width), so the measure is kept per form rather than per second.
std::string DigitsAsZeros(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '0';
  }
  return text;
}

// The agent figures' backgrounds: waiting customers, ready, logged in.
const char* const kAgentBacks[3] = {"#000000", "#1B5E20", "#0D47A1"};
const char* const kCallBack = "#263238";

void Paint(FitLabel* l, const QColor& text, const QColor& back) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, back);
  pal.setColor(QPalette::WindowText, text);
  l->setPalette(pal);
}

FitLabel* Figure(QWidget* parent, QBoxLayout* row, const char* caption, const char* back, QLabel** captionLabel) {
  auto* col = new QVBoxLayout();
  col->setSpacing(2);
  auto* c = new QLabel(U(caption), parent);
  c->setAlignment(Qt::AlignCenter);
  c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  c->setStyleSheet(QStringLiteral("QLabel { color: #BDBDBD; font-weight: bold; }"));
  auto* v = new FitLabel(QStringLiteral("0"), 56, 10, QStringLiteral("99"), parent);
  v->setAlignment(Qt::AlignCenter);
  v->setAutoFillBackground(true);
  v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  Paint(v, Qt::white, QColor(QString::fromLatin1(back)));
  col->addWidget(c);
  col->addWidget(v);
  row->addLayout(col, 2);
  *captionLabel = c;
  return v;
}

QFont PixelFont(QFont f, int pixels, bool bold) {
  f.setPixelSize(std::max(1, pixels));
  f.setBold(bold);
  return f;
}

}  // namespace

WallboardView::WallboardView(const Sources& sources)
    : QWidget(nullptr), sources_(sources), measure_(std::make_unique<TileShaper>()) {
  setObjectName(QStringLiteral("wallboard"));
  setWindowTitle(U(kAppTitle) + U(" - 상황판"));
  setStyleSheet(QStringLiteral("#wallboard { background: #121212; }"));
  setAttribute(Qt::WA_StyledBackground);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(8, 6, 8, 6);
  lay->setSpacing(4);

  auto* head = new QHBoxLayout();
  const char* const agentCaptions[3] = {"대기고객", "상담대기", "로그인"};
  for (std::size_t i = 0; i < 3; ++i) {
    agentFigures[i] = Figure(this, head, agentCaptions[i], kAgentBacks[i], &figureCaptions[i]);
  }
  chart = new TrendChart(sources.trend, this);
  chart->SetLarge(true);
  chart->setMinimumSize(80, 40);
  chart->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  head->addWidget(chart, 5);
  const char* const callCaptions[4] = {"금일전체콜", "인바운드", "아웃바운드", "미연결"};
  for (std::size_t i = 0; i < 4; ++i) {
    callFigures[i] = Figure(this, head, callCaptions[i], kCallBack, &figureCaptions[3 + i]);
  }
  lay->addLayout(head);

  auto* healthRow = new QHBoxLayout();
  healthRow->setSpacing(12);
  for (std::size_t i = 0; i < healthDots.size(); ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("wallHealth%1").arg(i));
    l->setTextFormat(Qt::RichText);
    l->setStyleSheet(QStringLiteral("QLabel { color: #E0E0E0; }"));
    healthRow->addWidget(l);
    healthDots[i] = l;
  }
  failureBanner = new QLabel(this);
  failureBanner->setObjectName(QStringLiteral("wallFailure"));
  failureBanner->setStyleSheet(
      QStringLiteral("QLabel { background: #B71C1C; color: white; font-weight: bold; padding: 0px 8px; }"));
  failureBanner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  failureBanner->setVisible(false);
  healthRow->addWidget(failureBanner, 1);
  healthRow->addStretch(0);
  lay->addLayout(healthRow);

  const char* const titleTexts[3] = {"CTI 채널", "IVR 채널", "상담원"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* box = new QWidget(this);
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(0, 2, 0, 0);
    b->setSpacing(2);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    titles[i] = new QLabel(U(titleTexts[i]), box);
    titles[i]->setStyleSheet(QStringLiteral("QLabel { color: #E0E0E0; font-weight: bold; }"));
    top->addWidget(titles[i]);
    banners[i] = MakeStaleBanner(box);
    banners[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(banners[i], 1);
    b->addLayout(top);
    auto* g = new AdvGrid(box);
    g->setObjectName(QStringLiteral("wallboardGrid%1").arg(i));
    g->SetCellColourRule(i == 2 ? AgentTileColours : ChannelTileColours);
    // Every tile is sized to fit: nothing scrolls and nothing asks for room.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setSizePolicy(QSizePolicy::Ignored, i == 2 ? QSizePolicy::Fixed : QSizePolicy::Ignored);
    g->setMinimumSize(1, 1);
    b->addWidget(g, 1);
    grids[i] = g;
    boxes[i] = box;
    // The channels share what the agents leave, by their counts (240 CTI, 120 IVR).
    lay->addWidget(box, i == 0 ? 240 : i == 1 ? 120 : 0);
  }
  // With the agents alone, the room under them stays empty rather than stretch their tiles.
  lay->addStretch(0);
  QFont f = grids[0]->font();
  f.setPixelSize(100);
  measure_->SetFont(f);
  const int stored = RegReadInteger(kMonitorKey, "Wallboard");
  if (stored > 0 && stored <= 7) grids_ = stored;
  SetGrids(grids_);
}

WallboardView::~WallboardView() = default;

int WallboardView::ColumnsFor(int width, int minWidth) { return std::max(1, width / std::max(1, minWidth)); }

int WallboardView::AgentPixels(int screenHeight) {
  return std::max(kMinAgentPixels, screenHeight / kAgentPixelsPerScreenLine);
}

int WallboardView::FigurePixels(int screenHeight) {
  return std::max(20, static_cast<int>(std::lround(screenHeight * kFigureShare)));
}

QSize WallboardView::ChannelTiles(int count, QSize area) {
  // The same choice as FitTiles for a tile a little more than twice as wide as high.
  const TileFit fit = FitTiles(count, area, QSizeF(200, 100), 1 << 20);
  return {fit.cols, fit.rows};
}

WallboardView::TileFit WallboardView::FitTiles(int count, QSize area, QSizeF text100, int maxPixels) {
  TileFit best;
  if (count <= 0 || area.width() <= 0 || area.height() <= 0) return best;
  const double tw = std::max(1.0, text100.width()), th = std::max(1.0, text100.height());
  double bestScale = -1;
  for (int cols = 1; cols <= count; ++cols) {
    const int rows = (count + cols - 1) / cols;
    if ((rows - 1) * cols >= count) continue;  // an empty row: another count of columns has it whole
    const int w = area.width() / cols, h = area.height() / rows;
    if (w < 1 || h < 1) continue;
    const double scale = std::min((w - kTilePad) / tw, (h - kTilePad) / th) * 100.0;
    if (scale > bestScale) {
      bestScale = scale;
      best.cols = cols;
      best.rows = rows;
    }
  }
  // A face's metrics round up at small sizes: two per cent kept back.
  best.pixels = std::clamp(static_cast<int>(std::floor(bestScale * 0.98)), 1, std::max(1, maxPixels));
  return best;
}

QSizeF WallboardView::Measure(const std::string& cp949) {
  static QHash<QByteArray, QSizeF> known;
  const QByteArray key = QByteArray::fromStdString(DigitsAsZeros(cp949));
  const auto it = known.constFind(key);
  if (it != known.constEnd()) return *it;
  const QSizeF size = measure_->Shape(ParseTileMarkup(FromCp949(key.toStdString()))).size;
  if (known.size() > 4096) known.clear();
  known.insert(key, size);
  return size;
}

void WallboardView::SetGrids(int choice) {
  grids_ = choice & 7;
  ShowGrids();
}

// A grid shows when it is chosen and its source runs: the IVR poll waits for its start button.
void WallboardView::ShowGrids() {
  const bool ivr = !sources_.ivrRunning || sources_.ivrRunning();
  for (int i = 0; i < 3; ++i) {
    const bool chosen = (grids_ & (1 << i)) != 0;
    boxes[static_cast<std::size_t>(i)]->setVisible(chosen && (i != 1 || ivr));
  }
}

// Type that grows with the screen: figures, captions, titles, the health row.
void WallboardView::ApplyScale() {
  const int h = height();
  if (h == scaledFor_) return;
  scaledFor_ = h;
  const int figure = FigurePixels(h);
  const int caption = std::max(11, h / kCaptionLinesPerScreen);
  for (FitLabel* f : agentFigures) {
    f->SetPixels(figure, std::max(10, figure / 3));
    f->setFixedHeight(figure * 11 / 10);
  }
  for (FitLabel* f : callFigures) {
    f->SetPixels(figure, std::max(10, figure / 3));
    f->setFixedHeight(figure * 11 / 10);
  }
  const QFont base = font();
  for (QLabel* c : figureCaptions) c->setFont(PixelFont(base, caption, true));
  for (QLabel* t : titles) t->setFont(PixelFont(base, caption, true));
  for (QLabel* b : banners) b->setFont(PixelFont(base, caption, true));
  const int small = std::max(11, caption * 5 / 6);
  for (QLabel* d : healthDots) d->setFont(PixelFont(base, small, false));
  failureBanner->setFont(PixelFont(base, small, true));
  chart->setFixedHeight(figure * 11 / 10 + QFontMetrics(PixelFont(base, caption, true)).height() + 2);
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

void WallboardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (sources_.shown) sources_.shown(true);
}

void WallboardView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (sources_.shown) sources_.shown(false);
}

void WallboardView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Refresh();
}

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

void WallboardView::ShowFailure(HealthSource source, const QString& text) {
  failures_[static_cast<std::size_t>(source)] = {text, std::time(nullptr)};
  const std::time_t now = std::time(nullptr);
  failureBanner->setText(QStringLiteral("%1  %2").arg(HealthTime(now, now), text));
  failureBanner->setVisible(true);
}

// The status bar's four sources, and the latest failure of a source that is not green again.
void WallboardView::RefreshHealth(std::time_t now) {
  if (sources_.health == nullptr) return;
  const Failure* latest = nullptr;
  for (int i = 0; i < kHealthSources; ++i) {
    const auto source = static_cast<HealthSource>(i);
    const HealthLevel level = sources_.health->Level(source);
    const SourceHealth& h = sources_.health->Get(source);
    healthDots[static_cast<std::size_t>(i)]->setText(
        QStringLiteral("<span style='color:%1'>&#9679;</span> %2 %3")
            .arg(QString::fromLatin1(HealthLevelColour(level)), QString::fromUtf8(HealthSourceName(source)),
                 HealthTime(h.lastGood, now)));
    healthDots[static_cast<std::size_t>(i)]->setProperty("level", static_cast<int>(level));
    Failure& f = failures_[static_cast<std::size_t>(i)];
    if (f.text.isEmpty()) continue;
    if (level == HealthLevel::kGreen && h.lastGood >= f.at) {
      f = Failure{};  // answered since
      continue;
    }
    if (latest == nullptr || f.at >= latest->at) latest = &f;
  }
  if (latest != nullptr) failureBanner->setText(QStringLiteral("%1  %2").arg(HealthTime(latest->at, now), latest->text));
  failureBanner->setVisible(latest != nullptr);
}

void WallboardView::FillChannels(int which, const ChannelTable& table, int count) {
  AdvGrid* g = grids[static_cast<std::size_t>(which)];
  count = std::min(count, static_cast<int>(table.size()) - 1);
  std::vector<std::string> texts(static_cast<std::size_t>(std::max(count, 0)));
  QSizeF& seen = channelText_[static_cast<std::size_t>(which)];
  for (int n = 1; n <= count; ++n) {
    std::string& t = texts[static_cast<std::size_t>(n - 1)];
    t = CompactChannelText(table[static_cast<std::size_t>(n)]);
    const QSizeF s = Measure(t);
    seen = QSizeF(std::max(seen.width(), s.width()), std::max(seen.height(), s.height()));
  }
  const QSize area = g->viewport()->size();
  const TileFit fit = FitTiles(count, area, seen, height() / 24);
  const int cols = fit.cols, rows = fit.rows;
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetDefaultColWidth(std::max(1, area.width() / cols));
  g->SetDefaultRowHeight(std::max(1, area.height() / rows));
  g->SetTilePixelSize(fit.pixels);
  int n = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      ++n;
      g->SetCell(c, r, n <= count ? texts[static_cast<std::size_t>(n - 1)] : std::string());
    }
  }
  g->EndUpdate();
}

void WallboardView::FillAgents() {
  AdvGrid* g = grids[2];
  const AgentTable* agents = sources_.agents ? sources_.agents() : nullptr;
  const int count = agents != nullptr ? agents->AgentCount() : 0;
  // Measured with the longest state text and a time of hours, so a tile never outgrows its
  // cell when the agent's state changes.
  const std::string longestState = CTIStateCodeToString(-1);
  QSizeF text100 = Measure(" <B>" + ToCp949(U("홍길동")) + "</B> (0000)<BR> <B>" + longestState +
                           "</B> 00:00:00<BR> " + ToCp949(U("상담팀")) + " / 0000");
  for (int k = 1; k <= count; ++k) {
    const QSizeF s = Measure(CompactAgentText(agents->Entry(k), longestState, 0));
    text100 = QSizeF(std::max(text100.width(), s.width()), std::max(text100.height(), s.height()));
  }
  const int width = std::max(1, g->width() - 2 * g->frameWidth());
  const int room = static_cast<int>(height() * kAgentShare);
  int pixels = AgentPixels(height());
  int cols = 1, rows = 1, tileH = 1;
  for (;; --pixels) {
    const int tileW = static_cast<int>(std::ceil(text100.width() * pixels / 100.0)) + kTilePad;
    tileH = static_cast<int>(std::ceil(text100.height() * pixels / 100.0)) + kTilePad;
    cols = std::clamp(width / tileW, 1, std::max(count, 1));
    rows = std::max((count + cols - 1) / cols, 1);
    const bool fits = width / cols >= tileW && rows * tileH <= room;
    if (fits || pixels <= kMinAgentPixels) break;
  }
  g->SetTilePixelSize(pixels);
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetDefaultColWidth(width / cols);
  g->SetDefaultRowHeight(tileH);
  // As high as its rows, so that nothing grey is left under the last one.
  g->setFixedHeight(rows * tileH + 2 * g->frameWidth());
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
      g->SetCell(c, r, CompactAgentText(a, CTIStateCodeToString(a.State), a.KeepTime));
      g->SetAlarm(c, r, sources_.alarms != nullptr && StateAlarm(*sources_.alarms, a.State, a.KeepTime));
    }
  }
  g->EndUpdate();
}

void WallboardView::Refresh() {
  if (!isVisible()) return;
  ApplyScale();
  ShowGrids();
  const ConsoleState& g = Globals();
  const int figures[3] = {g.QueueCount, g.ReadyCount, g.LoginCount};
  for (std::size_t i = 0; i < 3; ++i) agentFigures[i]->setText(QString::number(figures[i]));
  const bool queueAlarm = sources_.alarms != nullptr && QueueAlarm(*sources_.alarms, g.QueueCount);
  // Figures the CTI session no longer confirms stay, greyed, with the time they are from.
  const bool figuresStale = sources_.health != nullptr && AgentFiguresStale(*sources_.health);
  const std::time_t now = std::time(nullptr);
  const QString staleText =
      figuresStale ? QString::fromStdString(AgentFiguresStaleText(*sources_.health, now)) : QString();
  const QColor figureColour = figuresStale ? QColor(0x8C, 0x8C, 0x8C) : QColor(Qt::white);
  // As in the header: red is everyday; the alarm frames the box in its colour and blinks
  // between red and that colour inside (the wallboard is refreshed once a second).
  const QColor alarmColour(QString::fromLatin1(kAlarmColour));
  const bool alarmPhase = queueAlarm && now % 2 == 0;
  Paint(agentFigures[0], alarmPhase ? QColor(Qt::black) : figureColour,
        alarmPhase ? alarmColour : (g.QueueCount > 0 ? QColor(0xD5, 0x00, 0x00) : QColor(Qt::black)));
  agentFigures[0]->SetRing(queueAlarm ? alarmColour : QColor(), std::max(4, height() / 180));
  for (std::size_t i = 1; i < 3; ++i) Paint(agentFigures[i], figureColour, QColor(QString::fromLatin1(kAgentBacks[i])));
  for (FitLabel* f : agentFigures) f->setToolTip(staleText);
  chart->SetThreshold(sources_.alarms != nullptr ? sources_.alarms->queueThreshold : 0);
  chart->update();
  RefreshHealth(now);
  if (sources_.health != nullptr) {
    const HealthSource kinds[3] = {HealthSource::kCtiPoll, HealthSource::kIvrPoll, HealthSource::kCtiSession};
    for (std::size_t i = 0; i < 3; ++i) {
      const SourceHealth& h = sources_.health->Get(kinds[i]);
      const bool stale = sources_.health->Stale(kinds[i]);
      if (stale) banners[i]->setText(QString::fromUtf8(StaleBannerText(h, now)));
      banners[i]->setVisible(stale);
    }
  }
  // The agents first: their height settles the channels' room.
  if (boxes[2]->isVisibleTo(this)) FillAgents();
  if (layout() != nullptr) layout()->activate();
  if (boxes[0]->isVisibleTo(this)) FillChannels(0, g.CtiChannels, kCtiChannels);
  if (boxes[1]->isVisibleTo(this)) FillChannels(1, g.IvrChannels, kIvrChannels);
}

}  // namespace vantrik
