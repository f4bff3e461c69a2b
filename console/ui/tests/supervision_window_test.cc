// What the console adds for supervisors: the health of each source in the status bar and the
// banners over stale grids, the alarm page of the settings dialog, alarm frames and their
// onsets, the agent filters, and the wallboard.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>

#include "chanstat/tests/loopback_server.h"
#include "settings/app_texts.h"
#include "settings/profile_file.h"
#include "settings/reg_util.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_panel.h"
#include "ui/main/header_counters.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/dialogs/frm_config.h"
#include "ui/widgets/health_bar.h"
#include "ui/tests/console_fixture.h"
#include "ui/wallboard/wallboard_view.h"
#include "ui/widgets/fit_label.h"

namespace vantrik {
namespace {

// Drives the console window by hand: the tests stop its timers and call the timer handlers and
// callbacks themselves, so that each step happens at a known point.
class SupervisionTest : public ConsoleTest {
 protected:
  // Stops the three timers so that polls and refreshes run only when a test calls them, then waits
  // up to 5 s for the agent window to report that it has started.
  void ShowWithoutTimers() {
    CreateAndShow();
    win_->timer_LTC->stop();
    win_->Timer_CallLog->stop();
    win_->Timer_AgentState->stop();
    ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State->Started(); }, 5000));
  }
  // Starts one CTI poll and spins the event loop until its completion callback runs; the 8 s bound
  // turns a hung poll into a failed assertion.
  void CtiPoll() {
    bool done = false;
    win_->SocketSendData([&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 8000));
  }
  // Reads the level that the status bar stores as a property on the indicator at the given source
  // index.
  int Level(int source) { return win_->sbHealth->indicators[static_cast<std::size_t>(source)]->property("level").toInt(); }
};

TEST_F(SupervisionTest, ThreeFailedPollsTurnTheSourceRedAndShowTheBannerUntilAReply) {
  ShowWithoutTimers();
  win_->ctiPort = 1;  // nothing listens there: each poll fails at once
  // The first two failed polls leave the source amber; the third in a row turns it red.
  const int expected[] = {static_cast<int>(HealthLevel::kAmber), static_cast<int>(HealthLevel::kAmber),
                          static_cast<int>(HealthLevel::kRed)};
  for (int level : expected) {
    CtiPoll();
    // The agent-state timer's handler is called by hand after each poll, because its timer was
    // stopped, and the level is checked after it.
    win_->Timer_AgentStateTimer();
    EXPECT_EQ(Level(0), level);
  }
  EXPECT_TRUE(win_->Panel1->staleBanner->isVisible());
  // Index 1 is never polled in this test, so it must still be idle.
  EXPECT_EQ(Level(1), static_cast<int>(HealthLevel::kIdle)) << "the IVR poll has not been started";
  EXPECT_NE(win_->sbHealth->indicators[0]->toolTip().toStdString().find("연속 실패 3회"), std::string::npos);
  // The tiles keep their colours under the banner; one reply brings the source back.
  const std::string body = Cp("1~3~65~상담원 통화중~x");
  // The loopback server answers each connection with a header carrying the body's length, followed
  // by the body.
  LoopbackServer server([&](int fd) { LoopbackServer::Send(fd, LoopbackServer::Header(static_cast<int>(body.size())) + body); });
  win_->ctiPort = server.port();
  CtiPoll();
  win_->Timer_AgentStateTimer();
  // A single good reply turns the source green at once and hides the banner, with no climb back
  // through amber.
  EXPECT_EQ(Level(0), static_cast<int>(HealthLevel::kGreen));
  EXPECT_FALSE(win_->Panel1->staleBanner->isVisible());
}

TEST_F(SupervisionTest, AlarmPageRefusesBadValuesAndSavesNothingThenSavesAll) {
  ShowWithoutTimers();
  std::vector<std::string> errors;
  TfrmConfig dialog(config_, win_.get());
  // Errors are collected instead of shown, so the test can count one per refused click.
  dialog.showError = [&](const QString& t) { errors.push_back(t.toStdString()); };
  dialog.SetAlarms(&win_->alarms);
  // The settings dialog has three pages once the alarms are set.
  EXPECT_EQ(dialog.PageControl1->count(), 3);
  const std::vector<std::string>& texts = AgentStateTexts();
  // The index of the rest state's text in AgentStateTexts picks its minutes field; if the text
  // were missing, the index would equal the size and the assertion below would stop the test.
  const std::size_t rest = static_cast<std::size_t>(std::find(texts.begin(), texts.end(), Cp("휴식")) - texts.begin());
  ASSERT_LT(rest, texts.size());
  const struct {
    const char* queue;
    const char* minutes;
  } refused[] = {{"abc", "15"}, {"5", "-1"}, {"1000", "15"}, {"5", "1441"}, {"5", "1.5"}};
  for (const auto& r : refused) {
    dialog.eQueueAlarm->setText(QString::fromUtf8(r.queue));
    dialog.eStateAlarm[rest]->setText(QString::fromUtf8(r.minutes));
    dialog.bOKClick();
    // A refused click must write no file at all, not even part of one.
    EXPECT_FALSE(std::filesystem::exists(config_.write)) << r.queue << " " << r.minutes;
  }
  EXPECT_EQ(errors.size(), std::size(refused));
  // Refused input leaves the live alarm settings untouched.
  EXPECT_EQ(win_->alarms.queueThreshold, 0);
  dialog.eQueueAlarm->setText(QStringLiteral("4"));
  // The blanks around 15 are accepted and trimmed.
  dialog.eStateAlarm[rest]->setText(QStringLiteral(" 15 "));
  dialog.cbAlarmSound->setChecked(true);
  dialog.bOKClick();
  EXPECT_EQ(errors.size(), std::size(refused));
  EXPECT_EQ(win_->alarms.queueThreshold, 4);
  EXPECT_TRUE(win_->alarms.sound);
  ProfileFile file;
  ASSERT_TRUE(file.Load(config_.write));
  EXPECT_EQ(file.ReadInteger("ALARM", "QUEUE", -1), 4);
  EXPECT_EQ(file.ReadInteger("ALARM STATE", Cp("휴식"), -1), 15);
  // The colour section is read back from the same file, so one click saved both pages.
  EXPECT_EQ(file.ReadInteger("COLOR", "0", -1), 0) << "the colours went in the same write";
}

TEST_F(SupervisionTest, AgentsTooLongInAStateAreFramedOnceAndCountedAtOnset) {
  directory_ = {{"a1", "x", "10", Cp("고객상담팀"), "1"}, {"a2", "y", "20", Cp("해피콜팀"), "2"}};
  ShowWithoutTimers();
  TfrmAgent_State* w = win_->frmAgent_State;
  for (AlarmSettings::StateLimit& l : win_->alarms.stateLimits) {
    // Only the rest state gets a limit: 15 minutes, which is 900 seconds.
    if (l.stateText == Cp("휴식")) l.minutes = 15;
  }
  // a1 is one second under the 900 s limit and a2 is exactly at it, so reaching the limit is
  // enough to frame a tile.
  w->zepa_mononAgentMonitoringData({{"a1", "1", 11, 15 * 60 - 1}, {"a2", "2", 11, 15 * 60}});
  EXPECT_FALSE(w->advAgentState->Alarm(0, 0));
  EXPECT_TRUE(w->advAgentState->Alarm(1, 0));
  // One tile newly framed gives one onset; taking the onsets resets the count.
  EXPECT_EQ(w->TakeAlarmOnsets(), 1);
  w->zepa_mononAgentMonitoringData({{"a2", "2", 11, 15 * 60 + 3}});
  EXPECT_EQ(w->TakeAlarmOnsets(), 0) << "an alarm that goes on is no new onset";
  // a2 moves to another state and loses its frame, while a1 reaches the limit and becomes the
  // single new onset.
  w->zepa_mononAgentMonitoringData({{"a2", "2", 3, 1}, {"a1", "1", 11, 15 * 60}});
  EXPECT_TRUE(w->advAgentState->Alarm(0, 0));
  EXPECT_FALSE(w->advAgentState->Alarm(1, 0));
  EXPECT_EQ(w->TakeAlarmOnsets(), 1);
}

TEST_F(SupervisionTest, FiltersChangeTheTilesShownButNotTheCounters) {
  directory_ = {{"a1", "x", "10", Cp("고객상담팀"), "1"},
                {"a2", "y", "20", Cp("해피콜팀"), "2"},
                {"a3", "z", "10", Cp("고객상담팀"), "3"}};
  ShowWithoutTimers();
  TfrmAgent_State* w = win_->frmAgent_State;
  // The filter lists "all" first, then each group once, in the order the directory first names it.
  ASSERT_EQ(w->cbGroupFilter->count(), 3);  // 전체 and the two groups, in directory order
  EXPECT_EQ(w->cbGroupFilter->itemText(2).toStdString(), "해피콜팀");
  // a3 sends no monitoring entry here; the ADMIN entry adds no tile.
  w->zepa_mononAgentMonitoringData({{"ADMIN", "2", 1, 0}, {"a1", "1", 3, 5}, {"a2", "2", 5, 9}});
  // Collects the two characters after the agent marker in each of the first three tiles of row 0,
  // or "-" for a tile without one; for example, the tiles of a1, a3 and an empty cell give
  // "a1a3-".
  const auto shownIds = [&] {
    std::string ids;
    for (int c = 0; c < 3; ++c) {
      const std::string t = w->advAgentState->ShownText(c, 0).toStdString();
      const std::size_t at = t.find("상담원[");
      ids += at == std::string::npos ? "-" : t.substr(at + std::string("상담원[").size(), 2);
    }
    return ids;
  };
  EXPECT_EQ(shownIds(), "a1a2a3");
  w->SetFilter(QString::fromUtf8("고객상담팀"), TfrmAgent_State::StateFamily::kAll);
  // The group filter drops a2, and the shown tiles close up, leaving the third cell empty.
  EXPECT_EQ(shownIds(), "a1a3-");
  w->SetFilter(QString(), TfrmAgent_State::StateFamily::kLoggedIn);
  // a3 is filtered out because it sent no state.
  EXPECT_EQ(shownIds(), "a1a2-") << "a3 has not logged in";
  w->SetFilter(QString(), TfrmAgent_State::StateFamily::kTalking);
  EXPECT_EQ(shownIds(), "a2--");
  // The counters still count every agent, whatever the filter hides.
  EXPECT_EQ(Globals().LoginCount, 2);
  EXPECT_EQ(w->AgentStates().AgentCount(), 3);
  w->SetFilter(QString(), TfrmAgent_State::StateFamily::kAll);
  EXPECT_EQ(shownIds(), "a1a2a3");
}

TEST_F(SupervisionTest, TheAgentGridIsMarkedUntilTheFirstRoundAfterALoginAndWhenRoundsStop) {
  directory_ = {{"a1", "x", "10", Cp("고객상담팀"), "1"}};
  ShowWithoutTimers();
  TfrmAgent_State* w = win_->frmAgent_State;
  const std::time_t now = std::time(nullptr);
  w->zepa_mononLoginOk();  // the first login
  // Right after a login, before any round has arrived, the grid carries a banner although the
  // session is green.
  w->CheckSession(now);
  EXPECT_TRUE(w->staleBanner->isVisible());
  EXPECT_NE(w->staleBanner->text().toStdString().find("로그인했습니다"), std::string::npos);
  EXPECT_EQ(w->staleBanner->text().toStdString().find("다시"), std::string::npos) << "only a re-login is 다시";
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kGreen);
  // The first round after the login clears the banner.
  w->zepa_mononAgentMonitoringData({{"a1", "1", 3, 1}});
  w->CheckSession(std::time(nullptr));
  EXPECT_FALSE(w->staleBanner->isVisible());
  // Rounds stop coming: one late round is amber, three are red with the banner.
  w->CheckSession(std::time(nullptr) + 5);
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kAmber);
  w->CheckSession(std::time(nullptr) + 11);
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kRed);
  EXPECT_TRUE(w->staleBanner->isVisible());
  EXPECT_NE(w->staleBanner->text().toStdString().find("이후 상담원 상태를 받지 못했습니다"), std::string::npos);
  // An automatic login after a reconnect says so.
  w->zepa_mononLoginOk();
  w->CheckSession(std::time(nullptr));
  EXPECT_NE(w->staleBanner->text().toStdString().find("다시 로그인했습니다"), std::string::npos);
  // A refused login is red at once.
  w->zepa_mononAgentMonitoringData({{"a1", "1", 3, 1}});
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kGreen);
  // A refused login goes red without waiting for silence to build up.
  w->zepa_mononLoginFail(-3, QByteArray("x"));
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kRed);
}

// A login whose monitoring never starts (StartAgentMonitoring refused, or no round ever
// comes) turns late like any silence instead of waiting for ever.
TEST_F(SupervisionTest, ALoginWithoutRoundsTurnsTheSessionLate) {
  directory_ = {{"a1", "x", "10", Cp("고객상담팀"), "1"}};
  ShowWithoutTimers();
  TfrmAgent_State* w = win_->frmAgent_State;
  const std::time_t login = std::time(nullptr);
  w->zepa_mononLoginOk();
  // With no round at all, lateness is counted from the login: still green at 2 s, amber at 5 s and
  // red at 11 s.
  w->CheckSession(login + 2);
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kGreen);
  w->CheckSession(login + 5);
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kAmber);
  w->CheckSession(login + 11);
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kRed);
  EXPECT_NE(w->staleBanner->text().toStdString().find("이후 상담원 상태를 받지 못했습니다"), std::string::npos);
  w->zepa_mononAgentMonitoringData({{"a1", "1", 3, 1}});
  w->CheckSession(std::time(nullptr));
  EXPECT_EQ(win_->health.Level(HealthSource::kCtiSession), HealthLevel::kGreen);
  EXPECT_FALSE(w->staleBanner->isVisible());
}

// A red "3 waiting" must not stay on the wall as if it were current: while the CTI session is
// down the header's and the wallboard's agent figures keep their values, greyed, with the
// time they are from; the next good round clears the mark.
TEST_F(SupervisionTest, AgentFiguresAreMarkedOldWhileTheSessionIsDown) {
  ShowWithoutTimers();
  // The wallboard is built on the first toggle, so it exists before its figures are checked.
  win_->ToggleWallboard();
  WallboardView* wb = win_->wallboard;
  ASSERT_NE(wb, nullptr);
  Globals().QueueCount = 3;
  Globals().ReadyCount = 2;
  // The header's grey; the wallboard greys with its own colour, checked below.
  const auto grey = QColor(HeaderCounters::kStaleFigureColour);
  // A good round first, so that the figures start out current and carry no tooltip.
  win_->frmAgent_State->zepa_mononAgentMonitoringData({{"ADMIN", "5", 2, 3}});
  win_->Timer_AgentStateTimer();
  EXPECT_NE(win_->pNumOfReady->palette().color(QPalette::WindowText), grey);
  EXPECT_TRUE(win_->pNumOfQueue->toolTip().isEmpty());
  EXPECT_TRUE(wb->agentFigures[1]->toolTip().isEmpty());

  // Marking the session down is enough; the figures themselves are not changed.
  win_->health.Down(HealthSource::kCtiSession, std::time(nullptr));
  win_->Timer_AgentStateTimer();
  EXPECT_EQ(win_->pNumOfQueue->text(), "3") << "the figures stay";
  EXPECT_EQ(win_->pNumOfReady->palette().color(QPalette::WindowText), grey);
  EXPECT_EQ(win_->pNumOfLogin->palette().color(QPalette::WindowText), grey);
  // The tooltip gives the time the figures are from, with the suffix at its end.
  EXPECT_TRUE(win_->pNumOfQueue->toolTip().endsWith(QString::fromUtf8(" 이후 값"))) << win_->pNumOfQueue->toolTip().toStdString();
  EXPECT_EQ(wb->agentFigures[0]->text(), "3");
  // The wallboard shows the same stale text as the header.
  EXPECT_EQ(wb->agentFigures[1]->toolTip(), win_->pNumOfReady->toolTip());
  EXPECT_EQ(wb->agentFigures[1]->palette().color(QPalette::WindowText), QColor(0x8C, 0x8C, 0x8C));

  win_->frmAgent_State->zepa_mononAgentMonitoringData({{"ADMIN", "5", 2, 3}});
  win_->Timer_AgentStateTimer();
  EXPECT_NE(win_->pNumOfReady->palette().color(QPalette::WindowText), grey);
  EXPECT_TRUE(win_->pNumOfQueue->toolTip().isEmpty());
  // The next good round turns the wallboard's figures white again and clears their tooltips.
  EXPECT_EQ(wb->agentFigures[1]->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(SupervisionTest, TheWallboardOpensWithTheStoredGridsAndLeavesOnEscape) {
  directory_ = {{"a1", "x", "10", Cp("고객상담팀"), "1"}};
  // The stored choice selects the agent and IVR grids but not the CTI grid.
  SetDword("SOFTWARE\\VX260\\MANAGER\\Monitor", "Wallboard", WallboardView::kAgentGrid | WallboardView::kIvrGrid);
  ShowWithoutTimers();
  EXPECT_EQ(win_->wallboard, nullptr) << "made only when asked for";
  win_->ToggleWallboard();
  WallboardView* wb = win_->wallboard;
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->Grids(), WallboardView::kAgentGrid | WallboardView::kIvrGrid);
  ASSERT_TRUE(wb->isVisible());
  // CTI is not chosen, so its box stays hidden; the IVR box is not checked because ShowGrids also
  // hides it until the IVR poll runs.
  EXPECT_FALSE(wb->boxes[0]->isVisible());
  EXPECT_TRUE(wb->boxes[2]->isVisible());
  Globals().QueueCount = 7;
  // Refresh is called directly so that the new queue figure is shown without waiting for a timer.
  wb->Refresh();
  EXPECT_EQ(wb->agentFigures[0]->text(), "7");
  // An agent tile shows the name, then the ID in brackets.
  EXPECT_NE(wb->grids[2]->ShownText(0, 0).toStdString().find("x (a1)"), std::string::npos);
  // As many agent columns as fit whole across the wall, each tile's text whole.
  const int width = wb->grids[2]->viewport()->width();
  // The columns times their width must fit within the viewport, so no tile is cut off at the
  // right.
  EXPECT_LE(wb->grids[2]->ColCount() * wb->grids[2]->DefaultColWidth(), width);
  const QSizeF text = wb->grids[2]->TextSize(0, 0);
  EXPECT_LE(text.width() + AdvGrid::kTextRoom, wb->grids[2]->DefaultColWidth());
  EXPECT_LE(text.height() + AdvGrid::kTextRoom, wb->grids[2]->DefaultRowHeight());
  // Escape reaches keyPressEvent, which calls Leave and hides the view.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(wb, &esc);
  EXPECT_FALSE(wb->isVisible());
  // ColumnsFor divides and never returns less than one: 1900/190 gives 10, and 100/190 gives 0,
  // which is raised to 1.
  EXPECT_EQ(WallboardView::ColumnsFor(1900, 190), 10);
  EXPECT_EQ(WallboardView::ColumnsFor(100, 190), 1);
}

}  // namespace
}  // namespace vantrik
