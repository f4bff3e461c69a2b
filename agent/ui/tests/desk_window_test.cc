// The desk as an agent uses it, offscreen, with the real control against cti-sim: sign in,
// a ring with hostile caller data, answer, hold, digits, hang up, make call, transfer, state
// changes by key; a refused login said once; a control that is not registered; a silent
// server that never freezes the window and a close that ends while a call hangs. The call's
// whole way is in desk_call_test.cc.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>

#include "desk_test_fixture.h"
#include "ui/state_badge.h"

namespace desk {
namespace {

TEST_F(DeskWindowTest, AnAgentSignsInTakesTheRingAndWorksTheCallByKeys) {
  StartSim();
  auto w = Open();
  DeskSession& s = w->session();
  // Signed out, nothing that needs the server can be asked for.
  for (const char* name : {"answer", "hangUp", "hold", "ready", "notReady", "transfer", "makeCall", "reason_11"})
    EXPECT_FALSE(Action(*w, name)->isEnabled()) << name;

  RememberedSignIn remember{"127.0.0.1", port_, "a1", "3101"};
  w->SignInNow(As("a1", 3101), remember);
  ASSERT_TRUE(RunUntil([&] { return s.link() == Link::kSignedIn; }, 10000)) << w->message().toStdString();
  EXPECT_TRUE(SimSays("Login id=[a1] extension=[3101] -> 1")) << sim_->Out();
  EXPECT_TRUE(Action(*w, "ready")->isEnabled());
  EXPECT_EQ(LoadRememberedSignIn().agentId, "a1");
  EXPECT_EQ(LoadRememberedSignIn().extension, "3101");

  // The keyboard sits in the number field, as after typing a number.
  w->findChild<QLineEdit*>("number")->setFocus();

  // The ring: who calls, shown as text, cut to the field.
  ASSERT_TRUE(RunUntil([&] { return !s.ring().callId.isEmpty(); }, 10000)) << sim_->Out();
  EXPECT_EQ(s.phase(), CallPhase::kRinging);
  EXPECT_TRUE(Action(*w, "answer")->isEnabled());
  EXPECT_EQ(LabelText(*w, "callId"), QString("콜 ID: C0001"));
  EXPECT_EQ(LabelText(*w, "callNumbers"), QString("발신번호: 0212345678  ·  착신번호: 1588"));
  auto* data = w->findChild<QLabel*>("ringData");
  EXPECT_EQ(data->textFormat(), Qt::PlainText);
  const QStringList lines = data->text().split('\n');
  ASSERT_EQ(lines.size(), 3) << data->text().toStdString();
  EXPECT_EQ(lines[0], QString("정보 1: <b>VIP</b><img src=x onerror=alert(1)>"));
  EXPECT_EQ(lines[1], QString("정보 2: 홍길동"));
  EXPECT_EQ(lines[2], QString("정보 3: 012345678901234567890123456789012345678") + QChar(0x2026));

  QTest::keyClick(Focus(*w), Qt::Key_F2);
  EXPECT_TRUE(SimSays("Answer -> 1")) << sim_->Out();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));
  EXPECT_GE(s.CallMs(), 0);

  QTest::keyClick(Focus(*w), Qt::Key_F4);
  EXPECT_TRUE(SimSays("Hold -> 1"));
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kHeld; }, 5000));
  EXPECT_EQ(Action(*w, "hold")->text(), QString("재개"));
  QTest::keyClick(Focus(*w), Qt::Key_F4);
  EXPECT_TRUE(SimSays("Hold -> 1", 2));
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));

  // The digits typed where the keyboard is go out as tones, not into the number field.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_NumberSign);
  EXPECT_TRUE(SimSays("PlayDTMF strDigits=[5] -> 1")) << sim_->Out();
  EXPECT_TRUE(SimSays("PlayDTMF strDigits=[#] -> 1")) << sim_->Out();
  EXPECT_TRUE(w->findChild<QLineEdit*>("number")->text().isEmpty());

  QTest::keyClick(Focus(*w), Qt::Key_F3);
  EXPECT_TRUE(SimSays("Hangup -> 1"));
  // The call ended keeps its caller on the panel for the wrap-up.
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kEnded; }, 5000));
  EXPECT_EQ(LabelText(*w, "callId"), QString("콜 ID: C0001"));

  // A call out, then transferred to the colleague typed as the target.
  w->findChild<QLineEdit*>("number")->setText("0212345678");
  Action(*w, "makeCall")->trigger();
  EXPECT_TRUE(SimSays("MakeCallEx strTarget=[0212345678] iMode=[0] iDoRecord=[0] iOutboundType=[0] -> 1"))
      << sim_->Out();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 5000));
  // F7 without a target asks for one, and the request then replaces that prompt.
  QTest::keyClick(Focus(*w), Qt::Key_F7);
  EXPECT_TRUE(w->message().contains("대상 내선을 입력")) << w->message().toStdString();
  w->findChild<QLineEdit*>("target")->setText("3102");
  w->setFocus();
  ASSERT_TRUE(RunUntil([&] { return w->findChild<QTableWidget*>("colleagues")->rowCount() > 0; }, 10000));
  AnswerTheQuestionWith(Qt::Key_Y, "notReadyQuestion");
  QTest::keyClick(Focus(*w), Qt::Key_F7);
  EXPECT_TRUE(SimSays("TransferEx strTarget=[3102] iMode=[1] -> 1")) << sim_->Out();
  EXPECT_EQ(Asked(0), QString("3102 이서연 상담원은 로그아웃 중입니다. 그래도 호전환할까요?"));
  EXPECT_TRUE(w->message().contains("호전환 요청: 3102")) << w->message().toStdString();
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kEnded; }, 5000));
  EXPECT_EQ(LabelText(*w, "callId"), QString("발신 통화"));
  EXPECT_EQ(LabelText(*w, "callNumbers"), QString("착신번호: 0212345678"));
  // The desktop puts the window in front again once the question has gone.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 5000));

  // Ready by key, then a break by its reason; the badge follows the server's state events.
  QTest::keyClick(Focus(*w), Qt::Key_F5);
  EXPECT_TRUE(SimSays("ChangeState strStateCode=[3] -> 1"));
  ASSERT_TRUE(RunUntil([&] { return s.state() == 3; }, 5000));
  auto* badge = w->findChild<StateBadge*>("stateBadge");
  EXPECT_TRUE(badge->text().startsWith("상담대기")) << badge->text().toStdString();
  EXPECT_EQ(badge->pair(), 3);
  Action(*w, "reason_11")->trigger();
  EXPECT_TRUE(SimSays("ChangeState strStateCode=[11] -> 1"));
  ASSERT_TRUE(RunUntil([&] { return s.state() == 11; }, 5000));
  EXPECT_TRUE(badge->text().startsWith("휴식"));
  EXPECT_EQ(badge->pair(), 4);

  // The queue figures come with the status queries; the colleagues with the agent list.
  ASSERT_TRUE(RunUntil([&] { return LabelText(*w, "queueWaiting") == "3"; }, 10000));
  EXPECT_TRUE(SimSays("GetAgentList"));

  w->close();
  w.reset();
  EXPECT_TRUE(SimSays("CLOSE client="));
}

TEST_F(DeskWindowTest, ARefusedLoginIsSaidOnceWithTheServersText) {
  StartSim();
  auto w = Open();
  int refusals = 0;
  QObject::connect(&w->session(), &DeskSession::refused, [&](int, const QString&) { ++refusals; });
  w->SignInNow(As("a3", 3103), {});
  ASSERT_TRUE(RunUntil([&] { return refusals > 0; }, 10000));
  Pump(1500);  // a late event of the same refusal would arrive within this
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(w->session().link(), Link::kSignedOut);
  EXPECT_TRUE(w->message().contains("로그인 실패 (-5)")) << w->message().toStdString();
  EXPECT_TRUE(w->message().contains("내선전화가 이미 사용중입니다")) << w->message().toStdString();
  EXPECT_TRUE(Action(*w, "signIn")->isEnabled());

  SignInData wrong = As("a1", 3101);
  wrong.password = "nope";
  w->SignInNow(wrong, {});
  ASSERT_TRUE(RunUntil([&] { return refusals > 1; }, 10000));
  Pump(1500);
  EXPECT_EQ(refusals, 2);
  EXPECT_TRUE(w->message().contains("로그인 실패 (-3)")) << w->message().toStdString();
  EXPECT_EQ(sim_->Out().find("nope"), std::string::npos);
}

TEST_F(DeskWindowTest, AControlThatIsNotRegisteredIsSaidWithHowToRegisterIt) {
  auto w = Open("{00000000-1111-2222-3333-444444444444}");
  ASSERT_TRUE(RunUntil([&] { return w->message().contains("Telvoq"); }, 5000));
  EXPECT_TRUE(w->message().contains("0x80040154")) << w->message().toStdString();
  EXPECT_TRUE(w->message().contains("regsvr")) << w->message().toStdString();
  EXPECT_FALSE(Action(*w, "signIn")->isEnabled());
  w->SignInNow(As("a1", 3101), {});
  ASSERT_TRUE(RunUntil([&] { return w->session().Pending() == 0; }, 5000));
  EXPECT_EQ(w->session().link(), Link::kSignedOut);
}

TEST_F(DeskWindowTest, ASilentServerNeverFreezesTheWindowAndTheCloseEndsSoon) {
  StartSim({"--silent", "Hold"});
  auto w = Open();
  DeskSession& s = w->session();
  w->SignInNow(As("a1", 3101), {});
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kRinging; }, 10000)) << sim_->Out();
  QTest::keyClick(Focus(*w), Qt::Key_F2);
  ASSERT_TRUE(RunUntil([&] { return s.phase() == CallPhase::kTalking; }, 10000));
  QTest::keyClick(Focus(*w), Qt::Key_F4);  // never answered
  ASSERT_TRUE(SimSays("no answer to [Hold]")) << sim_->Out();
  QTest::keyClick(Focus(*w), Qt::Key_F3);  // queued behind it, said as waiting

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  EXPECT_TRUE(RunUntil([&] { return ticks >= 50; }, 3000)) << "the window's loop stood still";
  EXPECT_GE(s.Pending(), 2);
  EXPECT_TRUE(LabelText(*w, "pendingLabel").contains("처리 중인 명령")) << LabelText(*w, "pendingLabel").toStdString();
  // Without the status queries' answers the link shows as lost.
  ASSERT_TRUE(RunUntil([&] { return s.link() == Link::kLost; }, DeskSession::kLostAfterMs + 4000));
  EXPECT_TRUE(LabelText(*w, "linkLabel").contains("끊김"));

  QElapsedTimer closing;
  closing.start();
  w->close();
  w.reset();
  EXPECT_LT(closing.elapsed(), host::ControlThread::kStopWaitMs + 2000);
}

}  // namespace
}  // namespace desk
