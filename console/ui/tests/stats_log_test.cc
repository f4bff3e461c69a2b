// The statistics timer with the data module (window by the clock, header values, messages,
// restart) and the operation log (line format, daily file, the hidden list).
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "clock.h"
#include "ui/main/operation_log.h"
#include "ui/wallboard/wallboard_view.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

class StatsTest : public ConsoleTest {
 protected:
  void TearDown() override {
    platform::SetClockForTesting(nullptr);
    ConsoleTest::TearDown();
  }
  void RunQuery() {
    win_->Timer_CallLogTimer();
    EXPECT_FALSE(win_->Timer_CallLog->isActive());
    ASSERT_TRUE(RunUntil([&] { return win_->Timer_CallLog->isActive(); }, 3000));
  }
  platform::FakeClock clock_;
};

TEST_F(StatsTest, WindowSwitchesAtEightAndHeaderShowsTheCounts) {
  CreateAndShow();
  win_->Timer_CallLog->stop();
  stats_.r[0] = 10;  // (1, 1, 10)
  stats_.r[3] = 2;   // (1, 4, 2)
  stats_.r[1] = 3;   // (1, 2, 3)
  stats_.other = 6;  // (2, 1, 5) + (2, 9, 1)
  platform::SetClockForTesting(&clock_);
  clock_.SetLocal(2024, 3, 7, 7, 59, 59);
  RunQuery();
  clock_.SetLocal(2024, 3, 7, 8, 0, 0);
  RunQuery();
  Globals().WorkStartHour = 6;
  clock_.SetLocal(2024, 3, 7, 7, 0, 0);
  RunQuery();
  ASSERT_EQ(windows_.size(), 3u);
  EXPECT_EQ(windows_[0].start, "2024-03-06 08:00:00");
  EXPECT_EQ(windows_[0].end, "2024-03-07 07:59:59");
  EXPECT_EQ(windows_[1].start, "2024-03-07 08:00:00");
  EXPECT_EQ(windows_[1].end, "2024-03-07 23:59:59");
  EXPECT_EQ(windows_[2].start, "2024-03-06 06:00:00");
  EXPECT_EQ(windows_[2].end, "2024-03-07 07:59:59");
  EXPECT_EQ(company_, "C01");
  EXPECT_EQ(win_->pTotCall->text(), "21");
  EXPECT_EQ(win_->pConnectCall->text(), "12");
  EXPECT_EQ(win_->pMissCall->text(), "3");
  EXPECT_EQ(win_->pOutbound->text(), "6");
  EXPECT_EQ(win_->Timer_CallLog->interval(), 300000);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(StatsTest, FailuresShowTheirMessageAndTheTimerGoesOn) {
  CreateAndShow();
  win_->Timer_CallLog->stop();
  statsCode_ = vdb::kStatsConnectError;
  RunQuery();
  statsCode_ = vdb::kStatsQueryError;
  stats_.r[0] = 4;
  RunQuery();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], "DB 연결 ERROR......");
  EXPECT_EQ(messages_[1], "사용자 검색  ERROR......");
  EXPECT_EQ(win_->pTotCall->text(), "4");  // what was read before the error
  EXPECT_EQ(win_->Timer_CallLog->interval(), 300000);
  // Every box leaves its line in the operation log.
  const std::string log = ReadFile(OperationLog::TodayFileName());
  for (const char* text : {"DB 연결 ERROR......", "사용자 검색  ERROR......"}) {
    EXPECT_NE(log.find("[01] : " + Cp(text) + "\r\n"), std::string::npos) << text;
  }
}

// Nobody may be at the wall to press OK: while the wallboard is up a failure is said on the
// wall (its indicator and a banner), the box waits for the normal view, and the statistics
// go on at their next turn.
TEST_F(StatsTest, OnTheWallAFailureIsSaidThereAndItsBoxWaits) {
  CreateAndShow();
  win_->Timer_CallLog->stop();
  std::vector<std::string> held;
  win_->heldBoxes->open = [&held](const QString& text) { held.push_back(text.toStdString()); };
  win_->ToggleWallboard();
  WallboardView* wb = win_->wallboard;
  ASSERT_NE(wb, nullptr);
  ASSERT_TRUE(wb->isVisible());
  statsCode_ = vdb::kStatsConnectError;
  RunQuery();
  EXPECT_TRUE(messages_.empty()) << "no box on the wall: " << messages_.front();
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(win_->Timer_CallLog->interval(), 300000) << "the statistics go on";
  wb->Refresh();
  EXPECT_TRUE(wb->failureBanner->isVisible());
  EXPECT_NE(wb->failureBanner->text().indexOf(QString::fromUtf8("DB 연결 ERROR......")), -1);
  const QLabel* dbDot = wb->healthDots[static_cast<std::size_t>(HealthSource::kDatabase)];
  EXPECT_NE(dbDot->property("level").toInt(), static_cast<int>(HealthLevel::kGreen));
  EXPECT_NE(ReadFile(OperationLog::TodayFileName()).find(Cp("DB 연결 ERROR......")), std::string::npos);

  wb->Leave();
  ASSERT_EQ(held.size(), 1u) << "the box opens in the normal view";
  EXPECT_EQ(held[0], "DB 연결 ERROR......");
  // The next answer clears the wall's banner.
  statsCode_ = vdb::kStatsOk;
  RunQuery();
  win_->ToggleWallboard();
  wb->Refresh();
  EXPECT_FALSE(wb->failureBanner->isVisible());
  // In the normal view the box is as it was.
  wb->Leave();
  statsCode_ = vdb::kStatsConnectError;
  RunQuery();
  EXPECT_EQ(messages_, std::vector<std::string>{"DB 연결 ERROR......"});
}

TEST_F(ConsoleTest, LogLineFormatAndDailyFile) {
  platform::FakeClock clock;
  platform::SetClockForTesting(&clock);
  clock.SetLocal(2024, 3, 7, 9, 5, 3, 42);
  Create();
  win_->ShowLogView(1, Cp("@@오류1:5,QDN Read Time out"));
  clock.SetLocal(2024, 3, 8, 0, 0, 0, 1);
  win_->ShowLogView(1, "next day");
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(ReadFile("Log/Monitor_2024_03_07.log"), "[09:05:03.042] [01] : " + Cp("@@오류1:5,QDN Read Time out") + "\r\n");
  EXPECT_EQ(ReadFile("Log/Monitor_2024_03_08.log"), "[00:00:00.001] [01] : next day\r\n");
  ASSERT_EQ(win_->ListBox1->count(), 2);
  EXPECT_EQ(win_->ListBox1->item(0)->text(), "[00:00:00.001] [01] : next day");
  EXPECT_EQ(win_->ListBox1->item(1)->text(), QString::fromUtf8("[09:05:03.042] [01] : @@오류1:5,QDN Read Time out"));
}

// A channel server's header or a browser's path reaches the log as received; its CR and LF
// must not start a forged line of their own.
TEST_F(ConsoleTest, ALineFromOutsideStaysOneLine) {
  Create();
  win_->ShowLogView(1, "Read : /inj\r\n[00:00:00.000] [01] : FAKE LINE\x01");
  const std::string file = ReadFile(OperationLog::TodayFileName());
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
  EXPECT_NE(file.find("/inj\\x0d\\x0a[00:00:00.000] [01] : FAKE LINE\\x01\r\n"), std::string::npos) << file;
  ASSERT_EQ(win_->ListBox1->count(), 1);
  EXPECT_FALSE(win_->ListBox1->item(0)->text().contains('\n'));
}

// Started from the menu (the home folder, no Log there) the log goes to the user's state
// folder, made for it; a Log folder in the working directory keeps its place and wins.
TEST_F(ConsoleTest, WithoutLogFolderTheStateFolderGetsTheLog) {
  std::filesystem::remove_all("Log");
  platform::FakeClock clock;
  platform::SetClockForTesting(&clock);
  clock.SetLocal(2024, 3, 7, 9, 5, 3, 42);
  Create();
  win_->ShowLogView(1, "kept");
  EXPECT_FALSE(std::filesystem::exists("Log"));
  const std::string stateFile = dir_ + "/state/vantrik/Log/Monitor_2024_03_07.log";
  EXPECT_EQ(ReadFile(stateFile), "[09:05:03.042] [01] : kept\r\n");
  EXPECT_EQ(std::filesystem::status(dir_ + "/state/vantrik").permissions(),
            std::filesystem::perms::owner_all);
  mkdir("Log", 0755);
  win_->ShowLogView(1, "here");
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(ReadFile("Log/Monitor_2024_03_07.log"), "[09:05:03.042] [01] : here\r\n");
  EXPECT_EQ(ReadFile(stateFile), "[09:05:03.042] [01] : kept\r\n");
  ASSERT_EQ(win_->ListBox1->count(), 2);
}

TEST_F(ConsoleTest, WhenNoFolderCanBeWrittenTheListGetsTheErrorLine) {
  std::filesystem::remove_all("Log");
  std::ofstream(dir_ + "/not-a-folder") << "x";
  setenv("XDG_STATE_HOME", (dir_ + "/not-a-folder").c_str(), 1);
  Create();
  win_->ShowLogView(1, "lost");
  EXPECT_FALSE(std::filesystem::exists("Log"));
  ASSERT_EQ(win_->ListBox1->count(), 1);
  EXPECT_EQ(win_->ListBox1->item(0)->text(), "@@@@@@@@@@@@ ShowLogView Error [01] : lost");
}

TEST_F(ConsoleTest, ListIsEmptiedAfterAThousandLinesTheFileKeepsAll) {
  Create();
  for (int i = 0; i < 1002; ++i) win_->ShowLogView(1, "line " + std::to_string(i));
  // 1001 lines in the list, then the 1002nd empties it first.
  EXPECT_EQ(win_->ListBox1->count(), 1);
  EXPECT_TRUE(win_->ListBox1->item(0)->text().endsWith("line 1001"));
  const std::string file = ReadFile(OperationLog::TodayFileName());
  EXPECT_EQ(static_cast<int>(std::count(file.begin(), file.end(), '\n')), 1002);
}

}  // namespace
}  // namespace vantrik
