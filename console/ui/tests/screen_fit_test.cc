// Screens of every size: the header's figures painted whole on a 1024-pixel window, the main
// window's place kept and brought within the screen, its first size and split, the wallboard
// on the test's screen (every channel in view, no line cut, text large enough to read from
// afar, no empty half), and the queue alarm that must look different from the everyday red.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>
#include <ctime>

#include "db/call_stats.h"
#include "settings/app_texts.h"
#include "settings/header_figures.h"
#include "settings/reg_util.h"
#include "settings/win_colour.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/grid/adv_grid.h"
#include "ui/main/header_counters.h"
#include "ui/main/window_place.h"
#include "ui/tests/console_fixture.h"
#include "ui/wallboard/wallboard_view.h"
#include "ui/widgets/fit_label.h"

namespace vantrik {
namespace {

// The columns of `image` that hold ink: pixels unlike `back`. {-1, -1} when none.
std::pair<int, int> InkColumns(const QImage& image, QColor back) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) > 60) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

class ScreenFitTest : public ConsoleTest {
 protected:
  void ShowQuiet() {
    CreateAndShow();
    win_->timer_LTC->stop();
    win_->Timer_CallLog->stop();
    win_->Timer_AgentState->stop();
    ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State->Started(); }, 5000));
  }
  std::vector<FitLabel*> Figures() const {
    std::vector<FitLabel*> out;
    for (QLabel* l : {win_->pNumOfQueue, win_->pNumOfReady, win_->pNumOfLogin, win_->pTotCall, win_->pConnectCall,
                      win_->pOutbound, win_->pMissCall}) {
      out.push_back(qobject_cast<FitLabel*>(l));
    }
    return out;
  }
};

// Five-digit figures on a 1024-pixel window: every digit is inside its box, as painted. The
// old fixed font cut 40000 to "400", which reads as a true figure.
TEST_F(ScreenFitTest, HeaderFiguresArePaintedWholeAt1024Pixels) {
  ShowQuiet();
  win_->resize(1024, 600);
  Globals().QueueCount = 99999;
  Globals().ReadyCount = 88888;
  Globals().LoginCount = 77777;
  win_->Panel12->ShowAgentCounters();
  vdb::CallStats stats;
  stats.r[0] = 20000;
  stats.r[3] = 9000;  // inbound 29000
  stats.r[1] = 10000;  // missed
  stats.other = 45678;  // outbound; total 84678
  win_->Panel12->ShowCallStats(stats);
  QCoreApplication::processEvents();
  EXPECT_EQ(win_->width(), 1024) << "nothing in the window asks for more than 1024 pixels";
  EXPECT_LE(win_->Panel12->width(), 1024);
  for (FitLabel* f : Figures()) {
    ASSERT_NE(f, nullptr);
    SCOPED_TRACE(f->objectName().toStdString() + " " + f->text().toStdString());
    EXPECT_EQ(f->text().size(), 5);
    const QFont font = f->PaintedFont();
    EXPECT_GE(font.pixelSize(), 12) << "still readable";
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(f->text()), f->contentsRect().width());
    EXPECT_TRUE(f->isVisible());
    // As painted: the ink lies inside the box, clear of both edges (a cut figure touches them).
    const QImage image = f->grab().toImage();
    const auto [first, last] = InkColumns(image, f->palette().color(QPalette::Window));
    EXPECT_GT(first, 0);
    EXPECT_LT(last, image.width() - 1);
    EXPECT_GT(last - first, QFontMetrics(font).horizontalAdvance(QStringLiteral("9999")))
        << "five digits' width of ink";
  }
  // The toolbar wraps rather than run off the window's edge.
  for (QWidget* w : {static_cast<QWidget*>(win_->bWallboard), static_cast<QWidget*>(win_->cbWorkStart)}) {
    const QPoint right = w->mapTo(win_.get(), QPoint(w->width(), 0));
    EXPECT_LE(right.x(), win_->width()) << w->objectName().toStdString();
  }
  // With room, the figures keep their design size.
  win_->resize(1900, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(Figures()[0]->PaintedFont().pixelSize(), 24);
}

TEST_F(ScreenFitTest, WindowPlaceIsBroughtWithinTheScreen) {
  const QRect screen(0, 0, 1024, 600);
  const QSize design(975, 568);
  struct Case {
    const char* what;
    WindowPlace place;
    QRect available;
    QRect expected;
  };
  const Case cases[] = {
      {"first start: four fifths of the screen, centred", {}, QRect(0, 0, 1920, 1040), QRect(192, 104, 1536, 832)},
      {"first start on a 2560 screen", {}, QRect(0, 0, 2560, 1400), QRect(256, 140, 2048, 1120)},
      {"first start where four fifths are less than the design size", {}, QRect(0, 0, 1024, 600),
       QRect(24, 16, 975, 568)},
      {"first start on a small screen: the screen", {}, QRect(0, 0, 800, 480), QRect(0, 0, 800, 480)},
      {"as left", {true, false, QRect(20, 10, 900, 500)}, screen, QRect(20, 10, 900, 500)},
      {"left on a larger screen", {true, false, QRect(300, 200, 1800, 1000)}, screen, QRect(0, 0, 1024, 600)},
      {"left on a screen since unplugged", {true, false, QRect(2500, 900, 800, 400)}, screen,
       QRect(224, 200, 800, 400)},
      {"above the screen's top", {true, true, QRect(-50, -80, 600, 400)}, QRect(0, 30, 1024, 570),
       QRect(0, 30, 600, 400)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWindowPlace(c.place, design, c.available), c.expected) << c.what;
  }
}

// Kept beside the column choices; a place from a far larger screen opens within this one,
// maximised when it was left so.
TEST_F(ScreenFitTest, WindowPlaceIsStoredAndRestored) {
  Create();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "WinLeft", 3000);
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "WinTop", 2000);
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "WinWidth", 5000);
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "WinHeight", 4000);
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "WinState", 1);
  ShowWindowAsLeft(win_.get(), QSize(975, 568));
  RunUntil([this] { return win_->frmIVR_Mon != nullptr; }, 2000);
  EXPECT_TRUE(available.contains(win_->frameGeometry())) << "within " << available.width() << "x" << available.height();
  EXPECT_FALSE(win_->isMaximized());

  win_->setGeometry(QRect(available.topLeft() + QPoint(10, 20), QSize(600, 450)));
  QCoreApplication::processEvents();
  win_->close();
  const WindowPlace kept = LoadWindowPlace();
  EXPECT_TRUE(kept.stored);
  EXPECT_FALSE(kept.maximised);
  EXPECT_EQ(kept.normal.size(), QSize(600, 450));
  EXPECT_EQ(kept.normal.topLeft(), available.topLeft() + QPoint(10, 20));

  // Maximised: it opens so, and closing keeps both the state and the size it returns to.
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "WinState", 3);
  win_.reset();
  Create();
  ShowWindowAsLeft(win_.get(), QSize(975, 568));
  RunUntil([this] { return win_->frmIVR_Mon != nullptr; }, 2000);
  EXPECT_TRUE(win_->isMaximized());
  EXPECT_TRUE(available.contains(win_->frameGeometry()));
  EXPECT_GE(win_->width(), available.width() - 8) << "the screen's width";
  win_->close();
  const WindowPlace again = LoadWindowPlace();
  EXPECT_TRUE(again.maximised);
  EXPECT_EQ(again.normal.size(), QSize(600, 450));
}

// First start on a large screen: most of the screen, and the agents' filled rows in view
// under the CTI grid, which gets the rest; the agent grid keeps all its rows.
TEST_F(ScreenFitTest, TheFirstWindowTakesMostOfTheScreenAndTheAgentsTheirRows) {
  for (int i = 1; i <= 12; ++i) {
    directory_.push_back({"a" + std::to_string(i), Cp("김민준"), "10", Cp("고객상담팀"), std::to_string(i)});
  }
  Create();
  ShowWindowAsLeft(win_.get(), QSize(975, 568));
  ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State != nullptr && win_->frmAgent_State->Started(); }, 5000));
  win_->timer_LTC->stop();
  win_->Timer_CallLog->stop();
  RunUntil([] { return false; }, 100);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(win_->width(), available.width() * 3 / 4);
  EXPECT_GE(win_->height(), available.height() * 3 / 4);
  EXPECT_TRUE(available.contains(win_->frameGeometry()));

  AdvGrid* agents = win_->frmAgent_State->advAgentState;
  ASSERT_EQ(agents->ColCount(), 10);
  EXPECT_EQ(agents->RowCount(), 10) << "the grid keeps its rows; twelve agents fill two of them";
  const int rowHeight = agents->DefaultRowHeight();
  const int shown = agents->viewport()->height();
  EXPECT_GE(shown, 2 * rowHeight) << "both filled rows in the first view";
  EXPECT_LT(shown, 3 * rowHeight) << "no empty row of slots";
  const QList<int> sizes = win_->Splitter_A->sizes();
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_GT(sizes[0], sizes[1]) << "the CTI grid gets the rest";
  EXPECT_GE(win_->advChannlState->viewport()->height(), 5 * win_->advChannlState->DefaultRowHeight());
}

// Every tile of `g` in view and each of its lines whole: the grid's cells inside its viewport,
// each text inside its cell.
void ExpectWholeTiles(const AdvGrid* g, int tiles, const char* what) {
  SCOPED_TRACE(what);
  const QSize room = g->viewport()->size();
  EXPECT_GE(g->ColCount() * g->RowCount(), tiles);
  EXPECT_LE(g->ColCount() * g->DefaultColWidth(), room.width());
  EXPECT_LE(g->RowCount() * g->DefaultRowHeight(), room.height());
  int cut = 0;
  QString example;
  for (int n = 0; n < tiles; ++n) {
    const QSizeF text = g->TextSize(n % g->ColCount(), n / g->ColCount());
    if (text.width() + AdvGrid::kTextRoom > g->DefaultColWidth() || text.height() + AdvGrid::kTextRoom > g->DefaultRowHeight()) {
      if (cut++ == 0) example = g->ShownText(n % g->ColCount(), n / g->ColCount());
    }
  }
  EXPECT_EQ(cut, 0) << "tiles with a line cut, e.g. \"" << example.toStdString() << "\" in "
                    << g->DefaultColWidth() << "x" << g->DefaultRowHeight() << " at " << g->TilePixelSize() << " px";
}

// The wallboard on the test's screen (1920 x 1080, and every other size CTest gives it) with
// the demo's floor: 240 CTI channels in their longest states, twelve agents, the IVR poll not
// started. Nothing outside the screen, every channel and agent in view, no line of a tile cut;
// on 1920 x 1080 CTI text of 14 px, agents' of 20, figures of 6% of the height at least; and
// the IVR grid takes room only once its poll runs.
TEST_F(ScreenFitTest, TheWallboardFitsItsScreen) {
  for (int i = 1; i <= 12; ++i) {
    directory_.push_back({"1" + std::to_string(100 + i), Cp("김민준"), "10", Cp("고객상담팀"), std::to_string(3100 + i)});
  }
  ShowQuiet();
  // The channel server's longest texts of each kind, an hour and more in the state.
  const char* const cti[] = {"Makecall 발신중", "고객 대기 (큐)", "상담원 통화중", "대기중"};
  const char* const ivr[] = {"Makecall 콜백발신", "고객 메뉴선택", "상담원 연결요청", "대기중"};
  for (int n = 1; n <= kCtiChannels; ++n) {
    Globals().CtiChannels[static_cast<std::size_t>(n)].StateText = Cp(cti[n % 4]);
    Globals().CtiChannels[static_cast<std::size_t>(n)].Seconds = 3600 + n;
  }
  for (int n = 1; n <= kIvrChannels; ++n) {
    Globals().IvrChannels[static_cast<std::size_t>(n)].StateText = Cp(ivr[n % 4]);
    Globals().IvrChannels[static_cast<std::size_t>(n)].Seconds = 3600 + n;
  }
  Globals().QueueCount = 456;
  win_->ToggleWallboard();
  WallboardView* wb = win_->wallboard;
  ASSERT_NE(wb, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    wb->Refresh();
  }
  EXPECT_EQ(wb->geometry(), screen) << "the whole screen and no more: " << wb->width() << "x" << wb->height();
  EXPECT_LE(wb->minimumSizeHint().width(), screen.width());
  EXPECT_LE(wb->minimumSizeHint().height(), screen.height());
  for (QWidget* child : wb->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    const QRect r(child->mapTo(wb, QPoint(0, 0)), child->size());
    EXPECT_TRUE(wb->rect().contains(r)) << child->objectName().toStdString() << " " << r.x() << "," << r.y() << " "
                                        << r.width() << "x" << r.height();
  }
  EXPECT_FALSE(wb->boxes[1]->isVisible()) << "the IVR poll is not running: its grid takes no room";
  ExpectWholeTiles(wb->grids[0], kCtiChannels, "CTI");
  ExpectWholeTiles(wb->grids[2], 12, "agents");
  EXPECT_NE(wb->grids[2]->ShownText(11 % wb->grids[2]->ColCount(), 11 / wb->grids[2]->ColCount()).indexOf(QStringLiteral("(1112)")), -1);
  // The figures large and growing with the screen; painted whole.
  for (FitLabel* f : wb->agentFigures) {
    EXPECT_GE(f->PaintedFont().pixelSize(), screen.height() * 6 / 100) << f->text().toStdString();
    EXPECT_LE(QFontMetrics(f->PaintedFont()).horizontalAdvance(f->text()), f->contentsRect().width());
  }
  EXPECT_GT(WallboardView::FigurePixels(2160), WallboardView::FigurePixels(1440));
  EXPECT_GT(WallboardView::FigurePixels(1440), WallboardView::FigurePixels(1080));
  if (screen.size() == QSize(1920, 1080)) {
    EXPECT_GE(wb->grids[0]->TilePixelSize(), 14);
    EXPECT_GE(wb->grids[2]->TilePixelSize(), 20);
  }
  if (screen.height() >= 1080) {
    // Nothing left as an empty half: the channels reach down to the screen's bottom.
    int bottom = 0;
    for (AdvGrid* g : wb->grids) {
      if (g->isVisible()) bottom = std::max(bottom, g->mapTo(wb, QPoint(0, g->height())).y());
    }
    EXPECT_GT(bottom, screen.height() - 40);
  }

  // The IVR poll started: both channel grids share the room, each tile still whole.
  win_->health.Succeeded(HealthSource::kIvrPoll, std::time(nullptr));
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    wb->Refresh();
  }
  EXPECT_TRUE(wb->boxes[1]->isVisible());
  ExpectWholeTiles(wb->grids[0], kCtiChannels, "CTI beside the IVR");
  ExpectWholeTiles(wb->grids[1], kIvrChannels, "IVR");
  ExpectWholeTiles(wb->grids[2], 12, "agents beside the IVR");
}

TEST_F(ScreenFitTest, ChannelTilesFitTheirArea) {
  struct Case {
    int count;
    QSize area;
  };
  for (const Case& c : {Case{240, {1896, 600}}, Case{240, {1256, 300}}, Case{120, {900, 250}}, Case{1, {50, 50}},
                        Case{240, {100, 2000}}}) {
    const QSize t = WallboardView::ChannelTiles(c.count, c.area);
    EXPECT_GE(t.width() * t.height(), c.count);
    EXPECT_LT((t.height() - 1) * t.width(), c.count) << "no empty row";
    EXPECT_GE(c.area.width() / t.width(), 1);
    EXPECT_GE(c.area.height() / t.height(), 1);
  }
  // On the wall: tiles wider than high, twice or so.
  const QSize wall = WallboardView::ChannelTiles(240, {1896, 600});
  const double w = 1896.0 / wall.width(), h = 600.0 / wall.height();
  EXPECT_GT(w / h, 1.4);
  EXPECT_LT(w / h, 3.0);
  EXPECT_GE(WallboardView::AgentPixels(1080), 18);
  EXPECT_GT(WallboardView::AgentPixels(2160), WallboardView::AgentPixels(1080));
}

// Red is the box's everyday colour while anyone waits; in the alarm the box must look unlike
// that in both phases of its blink: framed in the alarm colour, and filled with it every
// other second.
TEST_F(ScreenFitTest, TheQueueAlarmStandsOutFromTheEverydayRed) {
  ShowQuiet();
  win_->resize(1280, 720);
  Globals().QueueCount = 5;
  const QColor red = ColourFromWin(QueueBoxColour(5));
  const QColor alarm(QString::fromLatin1(kAlarmColour));
  auto picture = [this](bool queueAlarm, bool blinkOn) {
    win_->Panel12->ShowAgentCounters(queueAlarm, blinkOn);
    QCoreApplication::processEvents();
    return win_->pNumOfQueue->grab().toImage();
  };
  const QImage everyday = picture(false, false);
  EXPECT_EQ(everyday.pixelColor(2, 2), red);
  EXPECT_EQ(everyday.pixelColor(everyday.width() - 3, everyday.height() / 2), red);

  for (bool blinkOn : {false, true}) {
    SCOPED_TRACE(blinkOn ? "alarm colour phase" : "red phase");
    const QImage img = picture(true, blinkOn);
    for (const QPoint p : {QPoint(1, 1), QPoint(img.width() - 2, img.height() / 2), QPoint(img.width() / 2, img.height() - 2)}) {
      EXPECT_EQ(img.pixelColor(p), alarm) << "the frame at " << p.x() << "," << p.y();
    }
    EXPECT_EQ(img.pixelColor(HeaderCounters::kAlarmRingWidth + 2, img.height() / 2), blinkOn ? alarm : red);
  }
  // Over: the frame goes with it.
  EXPECT_EQ(picture(false, false).pixelColor(1, 1), red);
}

}  // namespace
}  // namespace vantrik
