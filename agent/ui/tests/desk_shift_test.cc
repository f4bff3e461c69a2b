// An agent's shift on the desk against cti-sim, offscreen: rings that say who calls and which
// number was dialled, with the caller's data under the settings' labels; the customer's record
// opened at the answer; a hold timed beside the call; a ring nobody took left as missed; a
// transfer to a colleague on a meal break asked first; the history listed, searched, its note
// changed and a number dialled again from it; and the desk started again mid-day with the
// history and the day's figures still there. A damaged history file leaves a desk that works.
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>

#include "desk_test_fixture.h"
#include "session/call_history.h"

namespace desk {
namespace {

const char kShift[] =
    "agent  a1  1234  김민준  G1  고객상담팀  3101\n"
    "agent  a2  1234  이서연  G1  고객상담팀  3102\n"
    "agent  a4  1234  최지우  G1  고객상담팀  3104\n"
    "ring   a1  1500   C0001  0212345678   1588  \"홍길동~VIP~A-77\"\n"
    "ring   a1  9000   C0002  01055501234  080   \"김영희~일반\"  1500\n"
    "ring   a1  14000  C0003  0319876543   1588  \"이민호 & 아들~VIP\"\n";

class DeskShiftTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    settingsPath_ = dir_ + "/vantrik-agent.ini";
    std::ofstream(settingsPath_) << "[CALLER DATA]\n1=고객명\n2=등급\n"
                                    "[SCREEN POP]\nURL=https://crm.example/customer?tel={ANI}&id={CALLID}&d1={DATA1}\n"
                                    "ON=ANSWER\n";
  }
  std::unique_ptr<DeskWindow> OpenWithOpener(std::vector<QString>* opened) {
    DeskWindow::Options o;
    o.configPath = dir_ + "/no-Config.ini";
    o.settingsPath = settingsPath_;
    o.openUrl = [opened](const QUrl& url) {
      opened->push_back(url.toString(QUrl::FullyEncoded));
      return true;
    };
    auto w = std::make_unique<DeskWindow>(o);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), 5000));
    return w;
  }
  static bool RingOf(DeskWindow& w, const char* callId) {
    return RunUntil([&] { return w.session().phase() == CallPhase::kRinging && w.session().ring().callId == callId; },
                    20000);
  }
  static QTableWidget* Table(DeskWindow& w, const char* name) { return w.findChild<QTableWidget*>(name); }
  static void Front(DeskWindow& w) {
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
  }
};

TEST_F(DeskShiftTest, ADayOfCallsKeptAcrossARestart) {
  StartSim({}, kShift);
  // The colleague goes for a meal before the shift's calls begin.
  std::vector<QString> opened4;
  auto w4 = OpenWithOpener(&opened4);
  w4->SignInNow(As("a4", 3104), {});
  ASSERT_TRUE(RunUntil([&] { return w4->session().link() == Link::kSignedIn; }, 10000)) << w4->message().toStdString();
  w4->session().NotReady(12);
  ASSERT_TRUE(SimSays("ChangeState strStateCode=[12] -> 1")) << sim_->Out();

  std::vector<QString> opened;
  auto w = OpenWithOpener(&opened);
  DeskSession& s = w->session();
  w->SignInNow(As("a1", 3101), {});
  ASSERT_TRUE(RunUntil([&] { return s.link() == Link::kSignedIn; }, 10000)) << w->message().toStdString();
  ASSERT_TRUE(s.HistoryOpen());
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/data/vantrik/history-a1.sqlite"));

  // 1. The ring says who calls and which number was dialled; the data has its labels.
  ASSERT_TRUE(RingOf(*w, "C0001")) << sim_->Out();
  EXPECT_EQ(LabelText(*w, "callNumbers"), QString("발신번호: 0212345678  ·  착신번호: 1588"));
  const QStringList lines = LabelText(*w, "ringData").split('\n');
  EXPECT_EQ(lines, (QStringList{"고객명: 홍길동", "등급: VIP", "정보 3: A-77"}));
  EXPECT_TRUE(w->notification().startsWith("발신번호: 0212345678")) << w->notification().toStdString();
  EXPECT_TRUE(opened.empty()) << "the record opens at the answer, not at the ring";
  Action(*w, "answer")->trigger();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));
  ASSERT_TRUE(RunUntil([&] { return !opened.empty(); }, 3000));
  EXPECT_EQ(opened, std::vector<QString>{"https://crm.example/customer?tel=0212345678&id=C0001&d1=%ED%99%8D%EA%B8%B8%EB%8F%99"});

  // A hold, timed beside the call.
  EXPECT_TRUE(LabelText(*w, "holdTimer").isEmpty());
  Action(*w, "hold")->trigger();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kHeld; }, 5000));
  EXPECT_TRUE(LabelText(*w, "holdTimer").startsWith("보류 00:00:0")) << LabelText(*w, "holdTimer").toStdString();
  EXPECT_TRUE(RunUntil([&] { return LabelText(*w, "holdTimer") == QString("보류 00:00:01"); }, 3000))
      << LabelText(*w, "holdTimer").toStdString();
  Action(*w, "hold")->trigger();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));
  Action(*w, "hangUp")->trigger();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kEnded; }, 5000));
  // On the disk before the wrap-up is even done.
  std::vector<HistoryCall> calls;
  ASSERT_TRUE(s.HistoryCalls(0, 100, &calls));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ani, "0212345678");
  EXPECT_EQ(calls[0].dnis, "1588");
  EXPECT_GE(calls[0].holdMs, 1000);
  EXPECT_TRUE(calls[0].answered);
  s.EditWrapUp(QStringLiteral("상담 완료"), QStringLiteral("다시 연락 요망"));
  Action(*w, "finishWrapUp")->trigger();
  ASSERT_TRUE(s.HistoryCalls(0, 100, &calls));
  EXPECT_EQ(calls[0].note, "다시 연락 요망");
  EXPECT_EQ(calls[0].wrapUpCode, "상담 완료");

  // 2. A ring that times out is a missed call.
  ASSERT_TRUE(RingOf(*w, "C0002")) << sim_->Out();
  EXPECT_EQ(LabelText(*w, "callNumbers"), QString("발신번호: 01055501234  ·  착신번호: 080"));
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kIdle; }, 5000));
  ASSERT_TRUE(s.HistoryCalls(0, 100, &calls));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].answered);
  EXPECT_EQ(calls[0].ani, "01055501234");

  // 3. The third caller goes to the colleague on a meal break, after the question.
  ASSERT_TRUE(RingOf(*w, "C0003")) << sim_->Out();
  Action(*w, "answer")->trigger();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.back(), QString("https://crm.example/customer?tel=0319876543&id=C0003&d1=%EC%9D%B4%EB%AF%BC%ED%98%B8%20%26%20%EC%95%84%EB%93%A4"));
  s.RefreshColleagues();
  auto* mates = Table(*w, "colleagues");
  ASSERT_TRUE(RunUntil([&] { return mates->rowCount() == 2; }, 10000));
  for (int r = 0; r < mates->rowCount(); ++r) EXPECT_NE(mates->item(r, 0)->text(), QString("a1")) << "not the agent";
  EXPECT_EQ(mates->item(0, 0)->text(), QString("a4")) << "a break before logged out";
  EXPECT_EQ(mates->item(0, 4)->text(), QString("식사"));
  w->findChild<QLineEdit*>("colleagueFilter")->setText("지우");
  EXPECT_EQ(mates->rowCount(), 1);
  w->findChild<QLineEdit*>("colleagueFilter")->clear();
  w->findChild<QLineEdit*>("target")->setText("3104");
  AnswerTheQuestionWith(Qt::Key_Y, "notReadyQuestion");
  Action(*w, "transfer")->trigger();
  EXPECT_EQ(Asked(0), QString("3104 최지우 상담원은 식사 중입니다. 그래도 호전환할까요?"));
  EXPECT_TRUE(SimSays("TransferEx strTarget=[3104] iMode=[1] -> 1")) << sim_->Out();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kEnded; }, 5000));
  Front(*w);
  Action(*w, "finishWrapUp")->trigger();

  // The history: newest first, the missed one marked; searched; a note changed afterwards.
  auto* tabs = w->findChild<QTabWidget*>("sideTabs");
  tabs->setCurrentIndex(1);
  auto* list = Table(*w, "historyTable");
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(0, 6)->text(), QString("C0003"));
  EXPECT_EQ(list->item(1, 1)->text(), QString("부재중"));
  EXPECT_EQ(list->item(1, 2)->text(), QString("01055501234 → 080"));
  auto* search = w->findChild<QLineEdit*>("historySearch");
  search->setText("연락");
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 6)->text(), QString("C0001"));
  list->item(0, 4)->setText("메모를 나중에 고침");
  ASSERT_TRUE(s.HistoryCalls(0, 100, &calls));
  EXPECT_EQ(calls[2].note, "메모를 나중에 고침");
  search->setText("01055");
  ASSERT_EQ(list->rowCount(), 1);
  list->setCurrentCell(0, 2);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(SimSays("MakeCallEx strTarget=[01055501234]")) << sim_->Out();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));
  EXPECT_EQ(LabelText(*w, "callNumbers"), QString("착신번호: 01055501234"));
  Action(*w, "hangUp")->trigger();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kEnded; }, 5000));
  Action(*w, "finishWrapUp")->trigger();

  // 4. The desk starts again mid-day: the history and the day's figures are still there.
  w.reset();
  std::vector<QString> openedAgain;
  auto again = OpenWithOpener(&openedAgain);
  again->SignInNow(As("a1", 3101), {});
  ASSERT_TRUE(RunUntil([&] { return again->session().link() == Link::kSignedIn; }, 10000));
  auto* againTabs = again->findChild<QTabWidget*>("sideTabs");
  againTabs->setCurrentIndex(2);
  EXPECT_EQ(LabelText(*again, "figAnswered"), QString("2"));
  EXPECT_EQ(LabelText(*again, "figMissed"), QString("1"));
  EXPECT_EQ(LabelText(*again, "figOutbound"), QString("1"));
  againTabs->setCurrentIndex(1);
  EXPECT_EQ(Table(*again, "historyTable")->rowCount(), 4);
  ASSERT_TRUE(again->session().HistoryCalls(0, 100, &calls));
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].note, "메모를 나중에 고침");

  // The colleague's own figures count the meal.
  Front(*w4);
  w4->findChild<QTabWidget*>("sideTabs")->setCurrentIndex(2);
  EXPECT_TRUE(QRegularExpression("^00:00:[0-9][0-9]$").match(LabelText(*w4, "figReason_12")).hasMatch())
      << LabelText(*w4, "figReason_12").toStdString();
  EXPECT_NE(LabelText(*w4, "figReason_12"), QString("00:00:00"));
  EXPECT_EQ(LabelText(*w4, "figReason_11"), QString("00:00:00"));
}

TEST_F(DeskShiftTest, ADamagedHistoryIsSaidAndTheDeskWorksOn) {
  std::filesystem::create_directories(dir_ + "/data/vantrik");
  std::ofstream(dir_ + "/data/vantrik/history-a1.sqlite") << std::string(4096, 'z');
  StartSim({}, kShift);
  std::vector<QString> opened;
  auto w = OpenWithOpener(&opened);
  w->SignInNow(As("a1", 3101), {});
  ASSERT_TRUE(RunUntil([&] { return w->session().link() == Link::kSignedIn; }, 10000));
  EXPECT_FALSE(w->session().HistoryOpen());
  EXPECT_TRUE(w->message().contains("통화 이력:")) << w->message().toStdString();
  EXPECT_TRUE(w->message().contains("damaged")) << w->message().toStdString();
  auto* state = w->findChild<QLabel*>("historyState");
  EXPECT_TRUE(state->text().startsWith("통화 이력을 쓸 수 없습니다: ")) << state->text().toStdString();
  ASSERT_TRUE(RingOf(*w, "C0001")) << sim_->Out();
  Action(*w, "answer")->trigger();
  ASSERT_TRUE(RunUntil([&] { return w->session().phase() == CallPhase::kTalking; }, 5000));
  Action(*w, "hangUp")->trigger();
  ASSERT_TRUE(RunUntil([&] { return w->session().phase() == CallPhase::kEnded; }, 5000));
  EXPECT_EQ(w->session().kept().size(), 0u);
  Action(*w, "finishWrapUp")->trigger();
  EXPECT_EQ(w->session().kept().size(), 1u) << "the day's calls are still kept in memory";
  EXPECT_EQ(integ::ReadAll(dir_ + "/data/vantrik/history-a1.sqlite"), std::string(4096, 'z'));
}

// ON=RING opens the record at the ring, once for the call; a template that is not http(s) is
// said when the settings are read and never opens anything.
TEST_F(DeskShiftTest, TheScreenPopAtTheRingAndARefusedTemplate) {
  std::ofstream(settingsPath_) << "[SCREEN POP]\nURL=https://crm.example/c?tel={ANI}&to={DNIS}\nON=RING\n";
  StartSim({}, kShift);
  std::vector<QString> opened;
  auto w = OpenWithOpener(&opened);
  w->SignInNow(As("a1", 3101), {});
  ASSERT_TRUE(RingOf(*w, "C0001")) << sim_->Out();
  ASSERT_TRUE(RunUntil([&] { return !opened.empty(); }, 3000));
  EXPECT_EQ(opened, std::vector<QString>{"https://crm.example/c?tel=0212345678&to=1588"});
  Action(*w, "answer")->trigger();
  ASSERT_TRUE(RunUntil([&] { return w->session().phase() == CallPhase::kTalking; }, 5000));
  Pump(1200);
  EXPECT_EQ(opened.size(), 1u) << "once per call";
  w.reset();

  std::ofstream(settingsPath_) << "[SCREEN POP]\nURL=file:///etc/passwd?{ANI}\nON=RING\n";
  std::vector<QString> refused;
  auto v = OpenWithOpener(&refused);
  EXPECT_TRUE(v->message().contains("screen pop URL must begin with http:// or https://; screen pop is off"))
      << v->message().toStdString();
  EXPECT_TRUE(v->session().settings().screenPopUrl.empty());
}

}  // namespace
}  // namespace desk
