// The main window: start-up with and without the handed-over login, the CTI grid's tiles,
// colours and redraw rules, the column and work-start choices, the agent panel and counters.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QTimer>

#include "settings/profile_file.h"
#include "settings/reg_util.h"
#include "settings/win_colour.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_panel.h"
#include "ui/grid/channel_view.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/main/log_panel.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

// The untouched first tile: the channel number padded to three digits, the idle text with " ...",
// a zeroed clock and the no-information line. Cp wraps every expected text holding non-ASCII
// characters, while ASCII-only expectations such as the Makecall tiles are compared as written.
const std::string kInitialTile1 =
    Cp("<BR>  <B>001</B>. 대기중 ...<BR>       [00:00:00]<BR>       --No Information--");

// A normal start fills the login globals, builds 8 columns by 30 rows (240 tiles), starts the
// timers and leaves the IVR poll idle.
TEST_F(ConsoleTest, StartsWithTheInitialTilesAndTimers) {
  CreateAndShow();
  ASSERT_NE(win_->frmIVR_Mon, nullptr);
  EXPECT_FALSE(terminated_);
  EXPECT_EQ(Globals().LoginId, "admin");
  EXPECT_EQ(Globals().ServerHost, "127.0.0.1");
  EXPECT_EQ(Globals().CompanyId, "C01");
  EXPECT_EQ(win_->windowTitle(), QString::fromUtf8("느티솔 모니터링."));
  AdvGrid* g = win_->advChannlState;
  EXPECT_EQ(g->ColCount(), 8);
  EXPECT_EQ(g->RowCount(), 30);
  EXPECT_EQ(g->CellText(0, 0), kInitialTile1);
  // CellText takes the column first, then the row, and tiles run along a row: (7, 29) is 29 * 8 +
  // 7 + 1 = 240, the last tile.
  EXPECT_EQ(g->CellText(7, 29),
            Cp("<BR>  <B>240</B>. 대기중 ...<BR>       [00:00:00]<BR>       --No Information--"));
  QColor back, font;
  // Before any reply every tile uses colour pair 0, turned into a QColor by ColourFromWin.
  g->CellColours(3, 4, &back, &font);
  EXPECT_EQ(back, ColourFromWin(Globals().BackColors[0]));
  EXPECT_EQ(font, ColourFromWin(Globals().FontColors[0]));
  EXPECT_EQ(g->DefaultRowHeight(), 64);
  EXPECT_TRUE(win_->timer_LTC->isActive());
  // The CTI poll starts at 1000 ms; after its first poll it restarts at 3010 ms, as the poll tests
  // show.
  EXPECT_EQ(win_->timer_LTC->interval(), 1000);
  EXPECT_TRUE(win_->Timer_CallLog->isActive());
  EXPECT_EQ(win_->Timer_CallLog->interval(), 4000);
  EXPECT_TRUE(win_->Timer_AgentState->isActive());
  // The IVR window: 8 columns, 23 rows, 120 tiles, and no poll before the start button.
  AdvGrid* ivr = win_->frmIVR_Mon->advChannlState_IVR;
  EXPECT_EQ(ivr->ColCount(), 8);
  EXPECT_EQ(ivr->RowCount(), 23);
  // 23 rows of 8 give 184 cells for 120 tiles: (7, 14) is 14 * 8 + 7 + 1 = 120, and every cell
  // from (0, 15) on stays empty.
  EXPECT_EQ(ivr->CellText(0, 0), kInitialTile1);
  // The first 18 bytes are the tile's number prefix up to and including ". ".
  EXPECT_EQ(ivr->CellText(7, 14).substr(0, 18), Cp("<BR>  <B>120</B>. "));
  EXPECT_EQ(ivr->CellText(0, 15), "");
  EXPECT_FALSE(win_->frmIVR_Mon->timer_LTC_IVR->isActive());
  EXPECT_EQ(win_->AdvPageControl2->currentIndex(), 0);
  EXPECT_FALSE(win_->Panel3->isVisible());  // the log list is hidden in this layout
  // Tabs 30 pixels high with 12 pixels either side of the caption, and the grid below them is
  // drawn by the application's own style, not a style sheet's.
  QTabBar* tabs = win_->AdvPageControl2->tabBar();
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->tabRect(i).height(), 30);
    // Each tab is its caption's text advance plus 24, so 12 pixels on either side.
    EXPECT_EQ(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 24);
  }
  // The grid shares the application's style object rather than carrying one of its own.
  EXPECT_EQ(g->style(), QApplication::style());
}

TEST_F(ConsoleTest, WithoutLoginItWarnsAndEnds) {
  // An empty app value ends the start even though app1 holds a value.
  SetString("SOFTWARE\\Microsoft\\RUVO", "app", "");
  SetString("SOFTWARE\\Microsoft\\RUVO", "app1", "V1ZkU2RHRlhORDA9");
  CreateAndShow();
  EXPECT_TRUE(terminated_);
  ASSERT_EQ(messages_.size(), 1u);
  // messages_ holds each box as caption, '|', then text; the text, spelling included, is compared
  // exactly.
  EXPECT_EQ(messages_[0], "프로그램 오류|로그인 정보가 없습니다..\n\n관리자로 로그인해주세요!!!. Error_Cdoe: 1\n");
  EXPECT_EQ(win_->frmIVR_Mon, nullptr);
  EXPECT_FALSE(win_->timer_LTC->isActive());
  EXPECT_FALSE(win_->Timer_CallLog->isActive());
}

TEST_F(ConsoleTest, LoginThatIsNotBase64CountsAsNone) {
  // The '!' lies outside the Base64 alphabet, so the value counts as no login, just like an empty
  // one.
  SetString("SOFTWARE\\Microsoft\\RUVO", "app", "admin!");
  CreateAndShow();
  EXPECT_TRUE(terminated_);
  EXPECT_EQ(win_->frmIVR_Mon, nullptr);
}

TEST_F(ConsoleTest, ReplyTilesAndColours) {
  CreateAndShow();
  Globals().BackColors[1] = 0x00FF00;
  Globals().FontColors[3] = 0x0000FF;
  Globals().BackColors[3] = 0xFFFF00;
  // Each channel is five '~'-separated fields: number, state code, seconds, state text,
  // information. 65 s shows as [00:01:05] and 3725 s as [01:02:05]. Codes 0, 1, 2 and 3 count as
  // idle, ready, block and busy, one each here. The shown count becomes 5, one past channel 4, the
  // last channel whose code is not 0.
  win_->Screen_Display(Cp("1~0~12~대기중~-~2~3~65~Makecall~x~3~1~3725~상담원 연결~고객 010~4~2~1~makecall~y"));
  AdvGrid* g = win_->advChannlState;
  EXPECT_EQ(g->CellText(0, 0), Cp("<BR>  <B>001</B>. 대기중<BR>       [00:00:12]<BR>       -"));
  EXPECT_EQ(g->CellText(1, 0), "<BR>  <B>002</B>. Makecall<BR>       [00:01:05]<BR>       x");
  EXPECT_EQ(g->CellText(2, 0), Cp("<BR>  <B>003</B>. 상담원 연결<BR>       [01:02:05]<BR>       고객 010"));
  EXPECT_EQ(win_->eChannelState_Idle->text(), "1");
  EXPECT_EQ(win_->eChannelState_Ready->text(), "1");
  EXPECT_EQ(win_->eChannelState_Block->text(), "1");
  EXPECT_EQ(win_->eChannelState_Busy->text(), "1");
  EXPECT_EQ(Globals().CtiShownCount, 5);

  QColor back, font;
  g->CellColours(1, 0, &back, &font);  // Makecall: pair 3
  // Pair 3's 0xFFFF00 becomes (0, 255, 255) and 0x0000FF becomes red: the stored value keeps blue
  // in its high byte.
  EXPECT_EQ(back, QColor(0, 255, 255));
  EXPECT_EQ(font, QColor(255, 0, 0));
  g->CellColours(2, 0, &back, &font);  // "상담원" before "고객": pair 1
  EXPECT_EQ(back, QColor(0, 255, 0));
  // The match is case-sensitive: a lower-case "makecall" picks no pair and gets the grid's grey
  // and black.
  g->CellColours(3, 0, &back, &font);  // lower-case makecall: the grid's own colours
  EXPECT_EQ(back, QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(font, QColor(Qt::black));
}

TEST_F(ConsoleTest, OnlyTheShownCountIsRedrawnUntilTheThirdReply) {
  CreateAndShow();
  std::string body;
  // Only entry 10 has code 3 and every group ends in '~', including the last.
  for (int n = 1; n <= 240; ++n) body += std::to_string(n) + (n == 10 ? "~3~1~busy~i~" : "~0~1~idle~i~");
  win_->Screen_Display(body);  // reply 1: shown count 11, entries 1..11 written
  EXPECT_EQ(Globals().CtiShownCount, 11);
  AdvGrid* g = win_->advChannlState;
  // At 8 columns, (1, 1) is 1 * 8 + 1 + 1 = 10.
  EXPECT_NE(g->CellText(1, 1).find("busy"), std::string::npos);  // entry 10
  // (3, 1) is entry 12, past the shown count, so it keeps its start-up tile.
  EXPECT_EQ(g->CellText(3, 1).substr(0, 18), Cp("<BR>  <B>012</B>. "));
  EXPECT_NE(g->CellText(3, 1).find(Cp("대기중 ...")), std::string::npos);  // entry 12 kept
  std::string second;
  for (int n = 1; n <= 240; ++n) second += std::to_string(n) + "~0~2~two~i~";
  // With nothing busy the count would fall, yet the second reply still writes only entries 1 to 11
  // and keeps 11.
  win_->Screen_Display(second);  // reply 2: entries 1..11 written
  EXPECT_NE(g->CellText(2, 1).find("two"), std::string::npos);   // entry 11
  EXPECT_NE(g->CellText(3, 1).find(Cp("대기중 ...")), std::string::npos);  // entry 12 kept
  EXPECT_EQ(Globals().CtiShownCount, 11);
  // Only the third reply writes all 240 entries, whatever their codes.
  win_->Screen_Display(second);  // reply 3: all of them again
  EXPECT_EQ(Globals().CtiShownCount, 240);
  EXPECT_NE(g->CellText(7, 29).find("two"), std::string::npos);
}

TEST_F(ConsoleTest, ColumnChoiceSetsRowsAndIsStored) {
  CreateAndShow();
  struct Case {
    int item, cols, rows;
  } cases[] = {{2, 6, 40}, {6, 14, 18}, {0, 2, 120}, {14, 30, 8}};
  for (const Case& c : cases) {
    win_->cbColCount->setCurrentIndex(c.item);
    win_->cbColCountChange(c.item);
    EXPECT_EQ(Globals().CtiColumns, c.cols);
    EXPECT_EQ(Globals().CtiRows, c.rows);
    EXPECT_EQ(win_->advChannlState->ColCount(), c.cols);
    EXPECT_EQ(win_->advChannlState->RowCount(), c.rows);
    EXPECT_EQ(RegReadInteger("HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER\\Monitor", "CTI"), c.item);
  }
  // 14 columns: row 17 has the last two tiles.
  win_->cbColCountChange(6);
  EXPECT_NE(win_->advChannlState->CellText(1, 17).find("240"), std::string::npos);
  EXPECT_EQ(win_->advChannlState->CellText(2, 17), "");
}

TEST_F(ConsoleTest, StoredColumnChoiceAtStart) {
  struct Case {
    int stored, item, cols, rows;
  } cases[] = {{6, 6, 14, 18}, {0, 3, 8, 30}, {99, 3, 8, 30}, {-2, 3, 8, 30}};
  for (const Case& c : cases) {
    SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "CTI", c.stored);
    SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "IVR", c.stored);
    // The globals and the window are reset so the next start reads the newly stored values.
    ResetConsoleState();
    win_.reset();
    CreateAndShow();
    EXPECT_EQ(win_->cbColCount->currentIndex(), c.item) << c.stored;
    EXPECT_EQ(Globals().CtiColumns, c.cols) << c.stored;
    EXPECT_EQ(Globals().CtiRows, c.rows) << c.stored;
    EXPECT_EQ(win_->frmIVR_Mon->cbColCount->currentIndex(), c.item) << c.stored;
    EXPECT_EQ(Globals().IvrColumns, c.cols) << c.stored;
    // The IVR grid keeps its 23 start-up rows at item 3 but takes 240 / 14 rounded up, 18, for a
    // stored item 6.
    EXPECT_EQ(Globals().IvrRows, c.stored == 6 ? 18 : 23) << c.stored;
  }
}

TEST_F(ConsoleTest, IvrColumnChoiceUsesTwoHundredFortyForRows) {
  CreateAndShow();
  TfrmIVR_Mon* ivr = win_->frmIVR_Mon;
  // The IVR choice sizes rows for 240 tiles as well: 240 / 8 = 30 rows, though only 120 are
  // filled.
  ivr->cbColCountChange(3);  // 8 columns
  EXPECT_EQ(Globals().IvrRows, 30);
  EXPECT_EQ(ivr->advChannlState_IVR->RowCount(), 30);
  EXPECT_NE(ivr->advChannlState_IVR->CellText(7, 14).find("120"), std::string::npos);
  EXPECT_EQ(ivr->advChannlState_IVR->CellText(0, 15), "");
  EXPECT_EQ(RegReadInteger("HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER\\Monitor", "IVR"), 3);
  // Row-height item 0 gives 38 pixels, item 1 gives 48, against 64 at start.
  ivr->cbColHightChange(0);
  EXPECT_EQ(ivr->advChannlState_IVR->DefaultRowHeight(), 38);
  win_->cbColHightChange(1);
  EXPECT_EQ(win_->advChannlState->DefaultRowHeight(), 48);
}

TEST_F(ConsoleTest, WorkStartChoiceIsStoredAndUnknownTextRefused) {
  CreateAndShow();
  // The item index is the hour: item 8 at start, item 12 for noon.
  EXPECT_EQ(win_->cbWorkStart->currentIndex(), 8);
  EXPECT_EQ(win_->cbWorkStart->itemText(12), QString::fromUtf8("오후 12시"));
  win_->cbWorkStart->setCurrentIndex(13);
  win_->cbWorkStartChange(13);
  ProfileFile p;
  ASSERT_TRUE(p.Load(config_.write));
  // The choice is written to the profile at config_.write under MON_TIME/TIME.
  EXPECT_EQ(p.ReadInteger("MON_TIME", "TIME", -1), 13);
  EXPECT_EQ(Globals().WorkStartHour, 13);

  // Typed text matching an item's label is taken as that item's hour.
  win_->cbWorkStart->setEditText(QString::fromUtf8("오후 2시"));
  win_->cbWorkStartTyped();
  EXPECT_EQ(Globals().WorkStartHour, 14);

  // Text matching no label is refused: the hour stays 14, the box goes back to item 14's text, and
  // 14 is written again.
  win_->cbWorkStart->setEditText(QString::fromUtf8("점심시간"));
  win_->cbWorkStartTyped();
  EXPECT_EQ(Globals().WorkStartHour, 14);
  EXPECT_EQ(win_->cbWorkStart->currentIndex(), 14);
  EXPECT_EQ(win_->cbWorkStart->currentText(), QString::fromUtf8("오후 2시"));
  ASSERT_TRUE(p.Load(config_.write));
  EXPECT_EQ(p.ReadInteger("MON_TIME", "TIME", -1), 14);
}

TEST_F(ConsoleTest, WorkStartAndColoursComeFromConfigIni) {
  // The profile uses CRLF line ends; background key 4 holds a blue-high value, so 0x0000FF shows
  // as red on the total-calls panel.
  std::ofstream(config_.write) << "[MON_TIME]\r\nTIME=6\r\n[BACKGROUND]\r\n4=0x0000FF\r\n";
  CreateAndShow();
  EXPECT_EQ(win_->cbWorkStart->currentIndex(), 6);
  EXPECT_EQ(win_->panel_TotCall->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(ConsoleTest, AgentPanelToggleHalvesTheGridPanelEachTimeItShows) {
  win_.reset();
  CreateAndShow();
  win_->resize(975, 568);
  // A predicate that is never true turns RunUntil into a plain event spin for the given
  // milliseconds.
  RunUntil([] { return false; }, 100);
  EXPECT_TRUE(Globals().CtiAgentPanelShown);
  EXPECT_TRUE(win_->panel_Agent_Mon->isVisible());
  win_->bAgent_MonClick();
  EXPECT_FALSE(win_->panel_Agent_Mon->isVisible());
  EXPECT_FALSE(Globals().CtiAgentPanelShown);
  RunUntil([] { return false; }, 50);
  const int full = win_->Panel1->height();
  win_->bAgent_MonClick();
  RunUntil([] { return false; }, 50);
  EXPECT_TRUE(win_->panel_Agent_Mon->isVisible());
  // Showing the agent panel again gives the grid panel about half its full height, within 4
  // pixels.
  EXPECT_NEAR(win_->Panel1->height(), full / 2, 4);
}

TEST_F(ConsoleTest, QueueCounterIsRedWhenCustomersWait) {
  CreateAndShow();
  // The queue counter shows its design text until the first tick of the agent-state timer.
  EXPECT_EQ(win_->pNumOfQueue->text(), "456");  // until the first tick
  win_->Timer_AgentStateTimer();
  EXPECT_EQ(win_->pNumOfQueue->text(), "0");
  EXPECT_EQ(win_->pNumOfQueue->palette().color(QPalette::Window), QColor(0, 0, 0));
  Globals().QueueCount = 3;
  Globals().ReadyCount = 2;
  Globals().LoginCount = 9;
  win_->Timer_AgentStateTimer();
  EXPECT_EQ(win_->pNumOfQueue->text(), "3");
  EXPECT_EQ(win_->pNumOfReady->text(), "2");
  EXPECT_EQ(win_->pNumOfLogin->text(), "9");
  // A waiting customer turns the queue box red; with none it is black.
  EXPECT_EQ(win_->pNumOfQueue->palette().color(QPalette::Window), QColor(255, 0, 0));
}

}  // namespace
}  // namespace vantrik

namespace vantrik {
namespace {

// What the grid paints: white 5-pixel gaps between tiles, the pair's background inside, and
// text in the pair's font colour.
TEST_F(ConsoleTest, TilesArePaintedWithWhiteGapsAndTheirColours) {
  Globals().BackColors[3] = 0x00FF00;   // green
  Globals().FontColors[3] = 0x0000FF;   // red text
  AdvGrid grid(nullptr);
  // ChannelTileColours is the rule that chooses a tile's pair from its text, the same rule as the
  // main grid's.
  grid.SetCellColourRule(ChannelTileColours);
  grid.SetColCount(2);
  grid.SetRowCount(1);
  grid.SetDefaultColWidth(100);
  grid.SetDefaultRowHeight(64);
  grid.resize(260, 100);
  grid.SetCell(0, 0, "<BR>  <B>002</B>. Makecall<BR>       [00:01:05]<BR>       x");
  grid.SetCell(1, 0, "<BR>  <B>003</B>. makecall<BR>       [00:00:01]<BR>       y");
  grid.EndUpdate();
  grid.show();
  const QImage img = grid.viewport()->grab().toImage();
  const QRect c0 = grid.visualRect(grid.model()->index(0, 0));
  const QRect c1 = grid.visualRect(grid.model()->index(0, 1));
  ASSERT_FALSE(c0.isEmpty());
  // The first three pixels in from a tile's left edge lie in the white gap.
  for (int dx : {0, 1, 2}) EXPECT_EQ(QColor(img.pixel(c0.left() + dx, c0.center().y())), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(c0.right(), c0.center().y())), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(c1.left() + 1, c1.center().y())), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(c0.center().x(), c0.top() + 1)), QColor(Qt::white));
  EXPECT_EQ(QColor(img.pixel(c0.center().x(), c0.bottom())), QColor(Qt::white));
  // Six pixels in from the right and five up from the bottom is inside the tile: Makecall's pair 3
  // background.
  EXPECT_EQ(QColor(img.pixel(c0.right() - 6, c0.bottom() - 5)), QColor(0, 255, 0));
  // The lower-case tile matches no pair and keeps the grid's grey.
  EXPECT_EQ(QColor(img.pixel(c1.right() - 6, c1.bottom() - 5)), QColor(0xC0, 0xC0, 0xC0));
  // Some text pixels in the first tile are red (antialiased edges are mixtures).
  int red = 0;
  // The scan keeps three pixels clear of the gap on every side.
  for (int y = c0.top() + 3; y < c0.bottom() - 2; ++y) {
    for (int x = c0.left() + 3; x < c0.right() - 2; ++x) {
      const QColor px(img.pixel(x, y));
      // Only strongly red pixels are counted, because antialiased edges mix red with green.
      if (px.red() > 200 && px.green() < 60 && px.blue() < 60) ++red;
    }
  }
  EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace vantrik
