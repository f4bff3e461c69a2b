// The agent window with the directory the test supplies and no control: the directory's
// limits and failures, the grid's geometry and stored column choice, monitoring rounds into
// tiles, colours and the header counters, texts from outside shown as text, and the message
// boxes one at a time.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include "settings/reg_util.h"
#include "settings/app_texts.h"
#include "settings/win_colour.h"
#include "ui/grid/adv_grid.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

// Each test sets directory_ or directoryCode_ before Start, because the window reads the fixture's
// directory when it is created; win_.reset() destroys it, so the next Start reads again.
class AgentWindowTest : public ConsoleTest {
 protected:
  // The directory holds `n` agents a1 … an of group 고객상담팀.
  void Directory(int n) {
    // Clearing first lets a test call Directory again between starts. Agent i gets id "a"+i, name
    // 상담원+i, group code "10" and extension 3100+i; for example, i=7 gives a7, 상담원7 and 3107.
    directory_.clear();
    for (int i = 1; i <= n; ++i) {
      directory_.push_back({"a" + std::to_string(i), Cp("상담원") + std::to_string(i), "10", Cp("고객상담팀"),
                            std::to_string(3100 + i)});
    }
  }
  // Shows the console and waits until the agent window has its directory and grid.
  TfrmAgent_State* Start() {
    CreateAndShow();
    // On a missing agent window this records a failure and returns nullptr, so the callers'
    // ASSERT_NE stops the test instead of dereferencing null.
    EXPECT_NE(win_->frmAgent_State, nullptr);
    if (win_->frmAgent_State == nullptr) return nullptr;
    EXPECT_TRUE(RunUntil([this] { return win_->frmAgent_State->Started(); }, 5000));
    return win_->frmAgent_State;
  }
  // The arguments are column first, then row. The tests read tile text through ShownText and test
  // for an empty cell through CellText.
  std::string Shown(TfrmAgent_State* w, int col, int row) {
    return w->advAgentState->ShownText(col, row).toStdString();
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    // The list is walked from its last item to its first, so the vector holds the lines in reverse
    // list order.
    for (int i = win_->ListBox1->count() - 1; i >= 0; --i) lines.push_back(win_->ListBox1->item(i)->text().toStdString());
    return lines;
  }
};

TEST_F(AgentWindowTest, TheDirectoryGivesOneLoggedOutTilePerAgentInOrder) {
  Directory(3);
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->AgentStates().AgentCount(), 3);
  AdvGrid* g = w->advAgentState;
  // With no stored column choice the grid is 10 by 10, giving 100 cells even for three agents.
  EXPECT_EQ(g->ColCount(), 10);
  EXPECT_EQ(g->RowCount(), 10);
  EXPECT_EQ(w->cbColCount->currentText(), "5") << "the box says 5 while the grid keeps 10 columns";
  // A new tile starts with a newline, then shows group, a blank line, "id (name)", extension and
  // state, with the time on a line of its own; before any monitoring it reads 로그아웃 and 00:00:00.
  EXPECT_EQ(Shown(w, 0, 0),
            "\n    그룹[고객상담팀]\n\n    상담원[a1 (상담원1)]\n    내    선[3101]\n    상    태[로그아웃]\n"
            "                 [00:00:00]");
  EXPECT_NE(Shown(w, 2, 0).find("a3 (상담원3)"), std::string::npos);
  // The fourth cell is empty, so tiles fill the row left to right in directory order with nothing
  // between them.
  EXPECT_EQ(g->CellText(3, 0), "");
  QColor back, font;
  g->CellColours(0, 0, &back, &font);
  // A logged-out tile takes entry 0 of both agent colour tables.
  EXPECT_EQ(back, ColourFromWin(Globals().AgentBackColors[0]));
  EXPECT_EQ(font, ColourFromWin(Globals().AgentFontColors[0]));
  EXPECT_TRUE(agentBoxes_.empty());
  EXPECT_TRUE(w->Notice().isEmpty());
}

TEST_F(AgentWindowTest, AnEmptyDirectoryGivesAnEmptyGrid) {
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->AgentStates().AgentCount(), 0);
  EXPECT_EQ(w->advAgentState->CellText(0, 0), "");
  EXPECT_TRUE(agentBoxes_.empty());
}

TEST_F(AgentWindowTest, DirectoryFailuresAreShownAndKeepWhatWasRead) {
  const struct {
    int code;
    int rows;
    const char* box;
    int kept;
  } cases[] = {
      {vdb::kDirectoryConnectError, 0, "DB 연결 ERROR......", 0},
      {vdb::kDirectoryQueryError, 2, "사용자 검색  ERROR......", 2},
  };
  // Each case clears the boxes and ends with win_.reset(), so each start must show exactly its one
  // box. The connect error keeps 0 rows; the query error keeps the 2 rows read before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    Directory(c.rows);
    directoryCode_ = c.code;
    agentBoxes_.clear();
    TfrmAgent_State* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(agentBoxes_, std::vector<std::string>{c.box});
    EXPECT_EQ(w->AgentStates().AgentCount(), c.kept);
    // The cell just past the kept rows is empty, and the last kept tile is a2.
    EXPECT_EQ(w->advAgentState->CellText(c.kept, 0), "");
    if (c.kept > 0) {
      EXPECT_NE(Shown(w, c.kept - 1, 0).find("a2"), std::string::npos);
    }
    EXPECT_FALSE(w->Notice().isEmpty()) << "the panel says why it is empty or short";
    win_.reset();
  }
}

// A read that failed is tried again until one succeeds, by the clock and as soon as the
// database answers the statistics; the grid fills then, and a read that succeeded stays.
TEST_F(AgentWindowTest, AFailedDirectoryIsReadAgainUntilItSucceeds) {
  struct Case {
    const char* what;
    int retryMs;
    bool statsAnswer;  // the statistics query succeeds: the database indicator turns green
  } cases[] = {{"every retry period", 200, false}, {"when the database answers", 3600000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    directory_.clear();
    directoryCode_ = vdb::kDirectoryConnectError;
    agentBoxes_.clear();
    Create();
    int reads = 0;
    // The original reader is kept by value and called through a wrapper that counts reads. The
    // counter is local to the loop pass, and win_.reset() at its end drops the window that holds
    // the wrapper.
    const auto read = win_->agentOptions.directory;
    win_->agentOptions.directory = [&reads, read](const vdb::DbSettings& s, const std::string& company, size_t max,
                                                  std::vector<vdb::AgentRow>* rows, size_t* rowsRead) {
      ++reads;
      return read(s, company, max, rows, rowsRead);
    };
    win_->agentOptions.directoryRetryMs = c.retryMs;
    win_->show();
    ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State != nullptr && win_->frmAgent_State->Started(); }, 5000));
    // With both timers stopped, the statistics query runs only when the test calls
    // Timer_CallLogTimer. In the first case any reread must therefore come from the directory
    // retry clock.
    win_->timer_LTC->stop();
    win_->Timer_CallLog->stop();
    TfrmAgent_State* w = win_->frmAgent_State;
    EXPECT_EQ(w->AgentStates().AgentCount(), 0);
    EXPECT_FALSE(w->Notice().isEmpty());

    Directory(3);
    directoryCode_ = vdb::kDirectoryOk;
    if (c.statsAnswer) win_->Timer_CallLogTimer();
    ASSERT_TRUE(RunUntil([w] { return w->AgentStates().AgentCount() == 3; }, 3000)) << "reads: " << reads;
    EXPECT_TRUE(w->DirectoryLoaded());
    EXPECT_NE(Shown(w, 2, 0).find("a3 (상담원3)"), std::string::npos);
    EXPECT_TRUE(w->Notice().isEmpty()) << w->Notice().toStdString();
    // Every failed read before the success still leaves a single box.
    EXPECT_EQ(agentBoxes_, std::vector<std::string>{"DB 연결 ERROR......"}) << "one box, its text kept current";
    EXPECT_EQ(w->cbGroupFilter->count(), 2) << "전체 and the group read";
    const int after = reads;
    // This waits three retry periods, each capped at 300 ms: 600 ms in the first case and 900 ms
    // in the second. The explicit RetryDirectory then checks that the success is not read again.
    RunUntil([] { return false; }, 3 * std::min(c.retryMs, 300));
    w->RetryDirectory();
    EXPECT_EQ(reads, after) << "a read that succeeded is not repeated";
    win_.reset();
  }
}

TEST_F(AgentWindowTest, ADirectoryLongerThanTheTableIsCutAndSaidOnce) {
  Directory(150);
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  // Of 150 rows, only 101 are kept.
  EXPECT_EQ(w->AgentStates().AgentCount(), 101);
  int said = 0;
  for (const std::string& line : LogLines()) {
    // Only lines that mention 150 are counted, and each must also carry the cut notice; exactly
    // one may exist.
    if (line.find("150") == std::string::npos) continue;
    ++said;
    EXPECT_NE(line.find("101명만 표시합니다"), std::string::npos) << line;
  }
  EXPECT_EQ(said, 1);
}

// Every loaded agent has a tile at every column choice, the 101st included, and no cell is
// left over for an agent that is not there.
TEST_F(AgentWindowTest, EveryLoadedAgentHasATileAtEveryColumnChoice) {
  for (int agents : {101, 150}) {
    Directory(agents);
    // The window is reset before each Start so the new directory size is read.
    win_.reset();
    TfrmAgent_State* w = Start();
    ASSERT_NE(w, nullptr);
    for (int item = 0; item < w->cbColCount->count(); ++item) {
      w->cbColCount->setCurrentIndex(item);
      // The handler is called directly after setting the index, so the test does not depend on a
      // signal being delivered.
      w->cbColCountChange(item);
      const AdvGrid* g = w->advAgentState;
      const int columns = w->cbColCount->itemText(item).toInt();
      ASSERT_EQ(g->ColCount(), columns);
      int tiles = 0;
      bool last = false;
      for (int r = 0; r < g->RowCount(); ++r) {
        for (int c = 0; c < g->ColCount(); ++c) {
          const std::string text = Shown(w, c, r);
          if (text.empty()) continue;
          ++tiles;
          last = last || text.find("a101 ") != std::string::npos;
        }
      }
      EXPECT_EQ(tiles, 101) << agents << " agents, " << columns << " columns";
      EXPECT_TRUE(last) << agents << " agents, " << columns << " columns";
      // The last row must hold at least one tile. For example, 5 columns give 21 rows and
      // 20×5=100<101; 10 columns give 11 rows and 100<101.
      EXPECT_LT((g->RowCount() - 1) * columns, 101) << "no empty row at the end";
    }
  }
}

TEST_F(AgentWindowTest, ColumnChoiceSetsTheRowsAndIsStored) {
  Directory(7);
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  w->cbColCount->setCurrentIndex(4);  // "5"
  w->cbColCountChange(4);
  EXPECT_EQ(w->advAgentState->ColCount(), 5);
  // The grid keeps at least 100 cells, so 5 columns give 20 rows for seven agents. The seventh
  // tile, at index 6, lands at column 1, row 1.
  EXPECT_EQ(w->advAgentState->RowCount(), 20);
  EXPECT_NE(Shown(w, 1, 1).find("a7 "), std::string::npos);
  EXPECT_EQ(w->advAgentState->CellText(2, 1), "");
  // The stored value is the item index, not the column count, and Globals mirrors it.
  EXPECT_EQ(RegReadInteger(kMonitorKey, "Agent"), 4);
  EXPECT_EQ(Globals().AgentColumnChoice, 4);
  // The next start takes it up; item "1" stores index 0, which reads as no choice at all.
  win_.reset();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cbColCount->currentIndex(), 4);
  EXPECT_EQ(w->advAgentState->ColCount(), 5);
  EXPECT_EQ(w->advAgentState->RowCount(), 20);
  // Item 0 stores index 0, which the next start takes as unset. The window then returns to the
  // default of "5" in the box and 10 grid columns.
  w->cbColCountChange(0);
  EXPECT_EQ(w->advAgentState->RowCount(), 100);
  win_.reset();
  w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cbColCount->currentText(), "5");
  EXPECT_EQ(w->advAgentState->ColCount(), 10);
  EXPECT_EQ(w->advAgentState->RowCount(), 10);
}

TEST_F(AgentWindowTest, AStoredChoiceThatNamesNoItemIsNoChoice) {
  // 42 names no item of the box, so the start behaves as with no stored value.
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "Agent", 42);
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cbColCount->currentText(), "5");
  EXPECT_EQ(w->advAgentState->ColCount(), 10);
}

TEST_F(AgentWindowTest, AMonitoringRoundUpdatesTilesAndBuildsTheGridOnce) {
  Directory(3);
  // Renaming the middle agent makes the second tile a100, matched by the round's second record.
  directory_[1].agentId = "a100";
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  const int builds = w->GridBuilds();
  // The records are id, extension, state and seconds. State 11 with 75 seconds reads 휴식 and
  // 00:01:15, and the record's extension 4100 replaces the directory's. However many records
  // arrive, the round rebuilds the grid once.
  w->zepa_mononAgentMonitoringData({{"a1", "4101", 7, 5},
                                    {"a100", "4100", 11, 75},
                                    {"a3", "3103", 9, 1},
                                    {"nobody", "1", 3, 1}});
  EXPECT_EQ(w->GridBuilds(), builds + 1);
  EXPECT_NE(Shown(w, 1, 0).find("상    태[휴식]\n                 [00:01:15]"), std::string::npos) << Shown(w, 1, 0);
  EXPECT_NE(Shown(w, 1, 0).find("내    선[4100]"), std::string::npos);
  EXPECT_NE(Shown(w, 0, 0).find("상    태[링울림]"), std::string::npos);
  EXPECT_NE(Shown(w, 2, 0).find("상    태[알수없는상태값]"), std::string::npos);
  QColor back, font;
  w->advAgentState->CellColours(1, 0, &back, &font);
  // State 11 takes entry 4 of the colour tables, whereas state 7 (링울림) leaves the grid's grey.
  EXPECT_EQ(back, ColourFromWin(Globals().AgentBackColors[4]));
  EXPECT_EQ(font, ColourFromWin(Globals().AgentFontColors[4]));
  w->advAgentState->CellColours(0, 0, &back, &font);
  EXPECT_EQ(back, QColor(0xC0, 0xC0, 0xC0)) << "링울림 keeps the grid's own colours";
}

TEST_F(AgentWindowTest, TheSummaryRecordMovesTheHeaderWithoutARebuild) {
  Directory(2);
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  const int builds = w->GridBuilds();
  // For the ADMIN record the extension field holds the login count, the state field holds ready
  // and the seconds field holds the queue.
  w->zepa_mononAgentMonitoringData({{"ADMIN", "12", 5, 3}});
  EXPECT_EQ(w->GridBuilds(), builds);
  EXPECT_EQ(Globals().LoginCount, 12);
  EXPECT_EQ(Globals().ReadyCount, 5);
  EXPECT_EQ(Globals().QueueCount, 3);
  // The header labels change only when the state timer's handler runs, not on the record itself.
  win_->Timer_AgentStateTimer();
  EXPECT_EQ(win_->pNumOfQueue->text(), "3");
  EXPECT_EQ(win_->pNumOfReady->text(), "5");
  EXPECT_EQ(win_->pNumOfLogin->text(), "12");
  EXPECT_EQ(win_->pNumOfQueue->palette().color(QPalette::Window), QColor(255, 0, 0));
  // An empty login field reads as 0.
  w->zepa_mononAgentMonitoringData({{"ADMIN", "", 0, 0}});
  EXPECT_EQ(Globals().LoginCount, 0);
}

TEST_F(AgentWindowTest, TextsFromOutsideShowAsTheyAre) {
  directory_ = {{"<B>a1", "<img src=x onerror=alert(1)>", "10", "R&D <BR>", "&lt;9"}};
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  const std::string shown = Shown(w, 0, 0);
  EXPECT_NE(shown.find("그룹[R&D <BR>]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("상담원[<B>a1 (<img src=x onerror=alert(1)>)]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("내    선[&lt;9]"), std::string::npos) << shown;
  // Long texts stay inside their tile: the cell is drawn clipped, the table keeps them whole.
  w->zepa_mononAgentMonitoringData({{"<B>a1", std::string(300, '9'), 3, 1}});
  EXPECT_NE(Shown(w, 0, 0).find(std::string(300, '9')), std::string::npos);
}

TEST_F(AgentWindowTest, MessagesComeOneAtATimeAndRepeatsTakeTheLatestText) {
  TfrmAgent_State* w = Start();
  ASSERT_NE(w, nullptr);
  MessageQueue& q = w->Messages();
  w->zepa_mononLoginFail(-3, QByteArray("first"));
  // While a box is open, a repeat of the same failure replaces that box's text instead of queuing
  // a second box.
  w->zepa_mononLoginFail(-3, QByteArray("second"));  // the open box takes the new text
  EXPECT_EQ(agentBoxes_, std::vector<std::string>{"error:second"});
  w->zepa_mononLoginOk();
  w->zepa_mononLoginFail(-3, QByteArray("third"));
  // The login box and one failure box wait; the fourth failure overwrites the third's waiting
  // text. Each Closed call shows the next waiting box.
  w->zepa_mononLoginFail(-3, QByteArray("fourth"));  // the waiting one takes it
  EXPECT_EQ(agentBoxes_.size(), 1u);
  EXPECT_EQ(q.Waiting(), 2u);
  q.Closed();
  EXPECT_EQ(agentBoxes_.back(), "... 로그인...OK");
  q.Closed();
  EXPECT_EQ(agentBoxes_.back(), "error:fourth");
  q.Closed();
  EXPECT_FALSE(q.Showing());
  EXPECT_EQ(agentBoxes_.size(), 3u);
  // The operation log holds every occurrence.
  int errors = 0;
  for (const std::string& line : LogLines()) errors += line.find(" : error:") != std::string::npos ? 1 : 0;
  // The log has four error lines even though only two error boxes were shown.
  EXPECT_EQ(errors, 4);
}

}  // namespace
}  // namespace vantrik
