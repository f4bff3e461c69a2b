// A call's whole way on the desk, offscreen, with the real control against cti-sim: a ring
// ends with the agent's state and with the link, a call without a ring is still shown, the
// desk asks before a call is ended by a close, the keyboard alone dials, a break chosen in a
// call waits for its end, the wrap-up keeps the call's data and its time, and a refusal is
// said in its own words.
#include <QComboBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QPushButton>
#include <QTabWidget>
#include <csignal>

#include "desk_test_fixture.h"

namespace desk {
namespace {

// Two agents in group G1 and a ring for a1, the agent SignedIn uses, with call ID C0007; the
// quoted data holds the two caller fields that the wrap-up test counts.
const char kRing[] =
    "agent  a1  1234  김민준  G1  고객상담팀  3101\n"
    "agent  a2  1234  이서연  G1  고객상담팀  3102\n"
    "ring   a1  1500  C0007  0212345678  1588  \"홍길동~VIP\"\n";

class DeskCallTest : public DeskTest {
 protected:
  // EXPECT rather than ASSERT, so a failed sign-in is reported with the window's message and the
  // test then fails at its first wait.
  std::unique_ptr<DeskWindow> SignedIn(const char* scenario) {
    StartSim({}, scenario);
    auto w = Open();
    w->SignInNow(As("a1", 3101), {});
    EXPECT_TRUE(RunUntil([&] { return w->session().link() == Link::kSignedIn; }, 10000)) << w->message().toStdString();
    return w;
  }
  // A ring counts only once its call ID has arrived, not on the phase alone.
  static bool Ringing(DeskWindow& w) {
    return RunUntil([&] { return w.session().phase() == CallPhase::kRinging && !w.session().ring().callId.isEmpty(); },
                    10000);
  }
  static bool InPhase(DeskWindow& w, CallPhase p, int ms = 5000) {
    return RunUntil([&] { return w.session().phase() == p; }, ms);
  }

  // The window is in front again once the question has gone, as a desktop puts it back.
  static void Activate(DeskWindow& w) {
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
  }
};

TEST_F(DeskCallTest, ARingEndsWhenTheAgentTakesABreakAndIsKeptAsMissed) {
  auto w = SignedIn(kRing);
  DeskSession& s = w->session();
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  ASSERT_TRUE(ControlSays("CCTILogic::PlaySound(1)"));
  // A break chosen while ringing is sent at once, unlike one chosen during a talk.
  Action(*w, "reason_12")->trigger();
  EXPECT_TRUE(SimSays("ChangeState strStateCode=[12] -> 1")) << sim_->Out();
  ASSERT_TRUE(InPhase(*w, CallPhase::kIdle)) << "the ring outlived the break";
  EXPECT_TRUE(ControlSays("CCTILogic::PlaySound(0)")) << "the ring sound plays on";
  EXPECT_FALSE(Action(*w, "answer")->isEnabled());
  EXPECT_EQ(LabelText(*w, "callTitle"), QString("통화 없음"));
  EXPECT_TRUE(LabelText(*w, "callId").isEmpty());
  ASSERT_EQ(s.kept().size(), 1u);
  EXPECT_FALSE(s.kept()[0].answered);
  EXPECT_EQ(s.kept()[0].callId, QByteArray("C0007"));
}

TEST_F(DeskCallTest, ALostLinkEndsTheRingAndTheReLoginSaysTheLinkIsBack) {
  auto w = SignedIn(kRing);
  DeskSession& s = w->session();
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  const int port = port_;
  // SIGKILL leaves no clean logout, so the desk only sees the link go after kLostAfterMs.
  sim_->Stop(SIGKILL);
  ASSERT_TRUE(RunUntil([&] { return s.link() == Link::kLost; }, DeskSession::kLostAfterMs + 5000));
  EXPECT_EQ(s.phase(), CallPhase::kIdle) << "a ring of the lost session is still offered";
  EXPECT_FALSE(Action(*w, "answer")->isEnabled());
  ASSERT_EQ(s.kept().size(), 1u);
  EXPECT_FALSE(s.kept()[0].answered);
  EXPECT_TRUE(w->message().contains("연결이 끊겼습니다")) << w->message().toStdString();

  // The server is back on its port; the control logs in again by itself (it tries every 30 s).
  std::ofstream(dir_ + "/back.scenario") << "agent  a1  1234  김민준  G1  고객상담팀  3101\n";
  int again = 0;
  // The control reconnects by itself, so the new sim must come up on the old port, which the
  // ASSERT checks.
  sim_ = integ::StartCtiSim(dir_ + "/back.scenario", {}, dir_ + "/back", port, &again);
  ASSERT_EQ(again, port);
  // 45 s allows one 30 s retry round plus the sign-in.
  ASSERT_TRUE(RunUntil([&] { return s.link() == Link::kSignedIn; }, 45000)) << sim_->Out();
  EXPECT_TRUE(w->message().contains("CTI 서버에 다시 연결되었습니다")) << w->message().toStdString();
  EXPECT_EQ(s.phase(), CallPhase::kIdle);
  EXPECT_FALSE(Action(*w, "answer")->isEnabled());
}

TEST_F(DeskCallTest, ACallWithoutARingIsShownWithItsCallerUnknown) {
  // A state change with no ring before it puts the desk in a call, and the hangup at 3000 ends it
  // into wrap-up.
  auto w = SignedIn(
      "agent  a1  1234  김민준  G1  고객상담팀  3101\n"
      "state  a1  1000  4\n"
      "hangup a1  3000\n");
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking, 10000)) << sim_->Out();
  EXPECT_EQ(LabelText(*w, "callTitle"), QString("통화 중"));
  // The call ID label says the ID is unknown instead of staying empty.
  EXPECT_EQ(LabelText(*w, "callId"), QString("콜 ID: 알 수 없음"));
  EXPECT_TRUE(Action(*w, "hangUp")->isEnabled());
  ASSERT_TRUE(InPhase(*w, CallPhase::kEnded, 10000)) << sim_->Out();
  EXPECT_TRUE(w->findChild<QWidget*>("wrapUp")->isEnabled());
  EXPECT_TRUE(Action(*w, "finishWrapUp")->isEnabled());
}

TEST_F(DeskCallTest, NothingEndsACallWithoutAskingFirst) {
  auto w = SignedIn(kRing);
  DeskSession& s = w->session();
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  // During a ring: Ctrl+Q answered with Escape, then with Enter (the default is no).
  AnswerTheQuestionWith(Qt::Key_Escape);
  QTest::keyClick(Focus(*w), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(Asked(0), QString("통화 중입니다. 종료할까요?"));
  EXPECT_TRUE(w->isVisible());
  Activate(*w);
  // F2 answers the ring, so the later questions are asked during a talking call.
  QTest::keyClick(Focus(*w), Qt::Key_F2);
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking));
  AnswerTheQuestionWith(Qt::Key_Return);
  QTest::keyClick(Focus(*w), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(Asked(1), QString("통화 중입니다. 종료할까요?"));
  EXPECT_TRUE(w->isVisible());
  Activate(*w);
  // Signing out and closing the window ask the same.
  AnswerTheQuestionWith(Qt::Key_Escape);
  Action(*w, "signOut")->trigger();
  EXPECT_EQ(Asked(2), QString("통화 중입니다. 종료할까요?"));
  AnswerTheQuestionWith(Qt::Key_Escape);
  w->close();
  EXPECT_EQ(Asked(3), QString("통화 중입니다. 종료할까요?"));
  EXPECT_TRUE(w->isVisible());
  Pump(300);
  // After three declined questions the session is still signed in and talking, and the sim never
  // saw a Logout.
  EXPECT_EQ(s.link(), Link::kSignedIn);
  EXPECT_EQ(s.phase(), CallPhase::kTalking);
  EXPECT_EQ(integ::Child::Count(sim_->Out(), "Logout"), 0) << sim_->Out();
  // Yes ends it.
  AnswerTheQuestionWith(Qt::Key_Y);
  // With Y queued, the close goes through and signs the agent out.
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(s.link(), Link::kSignedOut);
}

TEST_F(DeskCallTest, TheKeyboardAloneDialsAndEveryControlHasAKeyAndAName) {
  auto w = SignedIn("agent  a1  1234  김민준  G1  고객상담팀  3101\n");
  // With focus on the central widget, typed digits have to reach the number field through the
  // desk's own key handling.
  w->centralWidget()->setFocus();
  for (Qt::Key k : {Qt::Key_0, Qt::Key_2, Qt::Key_1, Qt::Key_2, Qt::Key_3}) QTest::keyClick(Focus(*w), k);
  EXPECT_EQ(w->findChild<QLineEdit*>("number")->text(), QString("02123"));
  QTest::keyClick(Focus(*w), Qt::Key_Return);
  EXPECT_TRUE(SimSays("MakeCallEx strTarget=[02123]")) << sim_->Out();
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking));

  const QString keyLine = LabelText(*w, "keyLine");
  for (const char* name : {"signIn", "signOut", "answer", "hangUp", "hold", "ready", "notReady", "transfer",
                           "conference", "mute", "makeCall", "finishWrapUp"}) {
    QAction* a = Action(*w, name);
    const QString keys = a->shortcut().toString(QKeySequence::NativeText);
    EXPECT_FALSE(keys.isEmpty()) << name;
    // Each action's key must appear in the key line as "keys text". Its button, where one exists,
    // must show the key, take Tab focus and have an accessible name.
    EXPECT_TRUE(keyLine.contains(keys + " " + a->text())) << name << ": " << keyLine.toStdString();
    auto* button = w->findChild<QPushButton*>(QString(name) + "Button");
    if (button == nullptr) continue;
    EXPECT_TRUE(button->text().contains(keys)) << name;
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name;
    EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
  }
  for (QAction* menu : w->menuBar()->actions()) {
    // Every top-level menu needs an & mnemonic so that it opens from the keyboard.
    EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
  }
  for (const char* name : {"number", "target", "wrapUpCode", "wrapUpNote"})
    EXPECT_FALSE(w->findChild<QWidget*>(name)->accessibleName().isEmpty()) << name;
}

TEST_F(DeskCallTest, ABreakChosenInACallIsSetWhenTheCallEnds) {
  auto w = SignedIn(kRing);
  DeskSession& s = w->session();
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  QTest::keyClick(Focus(*w), Qt::Key_F2);
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking));
  Action(*w, "reason_12")->trigger();
  // Chosen during a call, the reason is only held and shown.
  EXPECT_EQ(s.heldReason(), 12);
  EXPECT_TRUE(LabelText(*w, "heldReason").contains("통화 후 휴식")) << LabelText(*w, "heldReason").toStdString();
  // F5 takes it back, and sets nothing either.
  QTest::keyClick(Focus(*w), Qt::Key_F5);
  EXPECT_EQ(s.heldReason(), 0);
  EXPECT_TRUE(LabelText(*w, "heldReason").isEmpty());
  Action(*w, "reason_13")->trigger();
  Pump(500);
  // Neither the reason taken back nor the one now held sends a state change while the call lasts.
  EXPECT_EQ(integ::Child::Count(sim_->Out(), "ChangeState strStateCode="), 0) << "a break was set in the middle of a call";
  // F3 hangs up; the held 13 is sent then, exactly once, and the hold is cleared.
  QTest::keyClick(Focus(*w), Qt::Key_F3);
  EXPECT_TRUE(SimSays("ChangeState strStateCode=[13] -> 1")) << sim_->Out();
  ASSERT_TRUE(RunUntil([&] { return s.state() == 13; }, 5000));
  EXPECT_EQ(integ::Child::Count(sim_->Out(), "ChangeState strStateCode="), 1) << sim_->Out();
  EXPECT_EQ(s.heldReason(), 0);
}

TEST_F(DeskCallTest, TheWrapUpKeepsTheCallersDataAndItsTimeThenReady) {
  settingsPath_ = dir_ + "/vantrik-agent.ini";
  // A 2 s wrap-up, state 15 during it, and two codes.
  std::ofstream(settingsPath_) << "[WRAP UP]\nWRAPUP_SECONDS=2\nSTATE=15\n"
                                  "[WRAP UP CODES]\n1=상담 완료\n2=재통화 필요\n";
  auto w = SignedIn(kRing);
  DeskSession& s = w->session();
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  QTest::keyClick(Focus(*w), Qt::Key_F2);
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking));
  auto* code = w->findChild<QComboBox*>("wrapUpCode");
  ASSERT_EQ(code->count(), 3);  // none chosen, and the two of the file
  // Index 2 is the file's second code, chosen during the call; the pump lets the choice settle
  // before the hangup.
  code->setCurrentIndex(2);
  Pump(300);
  QTest::keyClick(Focus(*w), Qt::Key_F3);
  ASSERT_TRUE(InPhase(*w, CallPhase::kEnded));
  // The caller stays on the panel with the note written now.
  EXPECT_EQ(LabelText(*w, "callId"), QString("콜 ID: C0007"));
  EXPECT_TRUE(LabelText(*w, "ringData").contains("홍길동"));
  // The note is written in wrap-up, after the call has ended.
  w->findChild<QLineEdit*>("wrapUpNote")->setText("내일 다시 전화");
  EXPECT_TRUE(SimSays("ChangeState strStateCode=[15] -> 1")) << sim_->Out();
  EXPECT_GE(s.WrapUpLeftMs(), 0);
  // Waits until the countdown shows or the time has run out.
  ASSERT_TRUE(RunUntil([&] { return s.WrapUpLeftMs() < 0 || LabelText(*w, "wrapUpTime").contains("초 남음"); }, 3000));
  // When the wrap-up time is up, the ready state is sent, but the phase stays ended until Ctrl+S
  // finishes the wrap-up.
  EXPECT_TRUE(SimSays("ChangeState strStateCode=[3] -> 1")) << "no ready after the wrap-up time: " << sim_->Out();
  EXPECT_EQ(s.phase(), CallPhase::kEnded);
  QTest::keyClick(Focus(*w), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(InPhase(*w, CallPhase::kIdle));
  ASSERT_EQ(s.kept().size(), 1u);
  const CallRecord& c = s.kept()[0];
  EXPECT_TRUE(c.answered);
  EXPECT_EQ(c.callId, QByteArray("C0007"));
  EXPECT_EQ(c.wrapUpCode, QString("재통화 필요"));
  EXPECT_EQ(c.note, QString("내일 다시 전화"));
  EXPECT_GT(c.talkMs, 0);
  // The ring's data is kept as two fields.
  EXPECT_EQ(c.fields.size(), 2u);
  EXPECT_TRUE(LabelText(*w, "callId").isEmpty());
}

TEST_F(DeskCallTest, ARefusedTransferIsSaidInItsOwnWords) {
  // The result line makes the sim refuse TransferEx with -5.
  auto w = SignedIn(
      "agent  a1  1234  김민준  G1  고객상담팀  3101\n"
      "agent  a2  1234  이서연  G1  고객상담팀  3102\n"
      "result TransferEx -5\n"
      "ring   a1  1500  C0007  0212345678  1588  \"홍길동~VIP\"\n");
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  QTest::keyClick(Focus(*w), Qt::Key_F2);
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking));
  w->findChild<QLineEdit*>("target")->setText("3102");
  w->centralWidget()->setFocus();
  // The colleague list must be in first, so that the desk can say 3102 is signed out before
  // transferring.
  ASSERT_TRUE(RunUntil([&] { return w->findChild<QTableWidget*>("colleagues")->rowCount() > 0; }, 10000));
  AnswerTheQuestionWith(Qt::Key_Y, "notReadyQuestion");
  QTest::keyClick(Focus(*w), Qt::Key_F7);
  EXPECT_EQ(Asked(0), QString("3102 이서연 상담원은 로그아웃 중입니다. 그래도 호전환할까요?"));
  ASSERT_TRUE(RunUntil([&] { return w->message().contains("실패"); }, 5000)) << sim_->Out();
  // The message carries the refusal's code and none of the sign-in wording, and the call stays up.
  EXPECT_TRUE(w->message().contains("호전환 실패 (-5)")) << w->message().toStdString();
  EXPECT_FALSE(w->message().contains("로그인")) << w->message().toStdString();
  EXPECT_EQ(w->session().phase(), CallPhase::kTalking);
}

// A conference says it is one; a colleague who is not there is named before it goes.
TEST_F(DeskCallTest, AConferenceShowsThatItIsOne) {
  auto w = SignedIn(kRing);
  ASSERT_TRUE(Ringing(*w)) << sim_->Out();
  Action(*w, "answer")->trigger();
  ASSERT_TRUE(InPhase(*w, CallPhase::kTalking));
  ASSERT_TRUE(RunUntil([&] { return w->findChild<QTableWidget*>("colleagues")->rowCount() > 0; }, 10000));
  EXPECT_FALSE(LabelText(*w, "callTitle").contains("3자통화"));
  w->findChild<QLineEdit*>("target")->setText("3102");
  AnswerTheQuestionWith(Qt::Key_Y, "notReadyQuestion");
  Action(*w, "conference")->trigger();
  EXPECT_EQ(Asked(0), QString("3102 이서연 상담원은 로그아웃 중입니다. 그래도 3자통화할까요?"));
  // The conference goes to the typed target with iMode 1 once the question is answered.
  EXPECT_TRUE(SimSays("ConferenceEx strTarget=[3102] iMode=[1] -> 1")) << sim_->Out();
  EXPECT_TRUE(RunUntil([&] { return LabelText(*w, "callTitle").contains("3자통화"); }, 5000))
      << LabelText(*w, "callTitle").toStdString();
}

// The colleagues are read every 3 s while the desk is in front with their list showing, and
// not while another tab is.
TEST_F(DeskCallTest, ColleaguesAreReadAgainWhileTheirListShows) {
  auto w = SignedIn(kRing);
  Activate(*w);
  // Reads are counted by the GetAgentList requests in the sim's output.
  const auto reads = [&] { return integ::Child::Count(sim_->Out(), "name=[GetAgentList]"); };
  ASSERT_TRUE(RunUntil([&] { return reads() >= 1; }, 5000));
  const int first = reads();
  // Two refresh periods plus slack should bring at least two more reads.
  Pump(DeskWindow::kColleagueRefreshMs * 2 + 500);
  EXPECT_GE(reads() - first, 2) << sim_->Out();
  // Tab 1 hides the colleague list.
  w->findChild<QTabWidget*>("sideTabs")->setCurrentIndex(1);
  Pump(500);  // a read already asked for comes in
  const int hidden = reads();
  Pump(DeskWindow::kColleagueRefreshMs * 2 + 500);
  // The session's own slow round (every tenth second) may still read once.
  EXPECT_LE(reads() - hidden, 1) << sim_->Out();
}

}  // namespace
}  // namespace desk
