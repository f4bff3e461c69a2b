// The desk and the supervisor's console against one cti-sim in live mode: the agent works at
// the desk and the console's tile for that agent follows each click through the
// administrator's monitoring, as a supervisor sees it.
#include <QTest>

#include "shell_integration_support.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/desk_window.h"
#include "ui/grid/adv_grid.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

const char kScenario[] =
    "admin  admin  admin1234  관리자  G01  상담1팀\n"
    "agent  a1  1234  김민준  10  고객상담팀  3101\n"
    "agent  a2  1234  이서연  10  고객상담팀  3102\n"
    "agent  a3  1234  박도윤  20  해피콜팀  3201\n"
    "waiting 2\n";

class DeskAndConsoleTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    setenv("WINDIR", (dir_ + "/windows").c_str(), 1);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    integ::Child regsvr({REGSVR_PATH, TELVOQ_MODULE_PATH}, dir_ + "/regsvr.out", dir_ + "/regsvr.err");
    ASSERT_EQ(regsvr.Wait(), 0) << regsvr.Out() << regsvr.Err();
    SetString("SOFTWARE\\Microsoft\\RUVO", "app1", "V1ZkU2RHRlhOSGhOYWswdw==");  // admin1234
    hostControl_ = true;
    controlName_ = "";
    directory_ = {{"a1", Cp("김민준"), "10", Cp("고객상담팀"), "3101"},
                  {"a2", Cp("이서연"), "10", Cp("고객상담팀"), "3102"},
                  {"a3", Cp("박도윤"), "20", Cp("해피콜팀"), "3201"}};
    std::ofstream(dir_ + "/sim.scenario") << kScenario;
    sim_ = integ::StartCtiSim(dir_ + "/sim.scenario", {"--live", "3", "--seed", "4"}, dir_ + "/sim", 0, &port_);
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    desk_.reset();
    ConsoleTest::TearDown();
  }

  // The console's tile of agent a1 (the first tile), as its grid shows it.
  std::string Tile() { return win_->frmAgent_State->advAgentState->ShownText(0, 0).toStdString(); }
  bool TileSays(const char* word) {
    return RunUntil([&] { return Tile().find(word) != std::string::npos; }, 15000);
  }

  std::unique_ptr<integ::Child> sim_;
  std::unique_ptr<desk::DeskWindow> desk_;
  int port_ = 0;
};

TEST_F(DeskAndConsoleTest, TheConsolesTileFollowsTheDesksClicks) {
  Create();
  win_->agentOptions.ctiPort = port_;
  win_->show();
  ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State != nullptr && win_->frmAgent_State->Started(); }, 5000));
  ASSERT_TRUE(sim_->WaitFor("AdminLogin id=[admin]", 10)) << sim_->Out();

  desk::DeskWindow::Options o;
  o.configPath = dir_ + "/Config.ini";
  desk_ = std::make_unique<desk::DeskWindow>(o);
  desk_->show();
  desk_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(desk_.get(), 5000));
  desk::SignInData in;
  in.host = "127.0.0.1";
  in.port = port_;
  in.agentId = "a1";
  in.password = "1234";
  in.extension = 3101;
  desk_->SignInNow(in, {});
  desk::DeskSession& s = desk_->session();
  ASSERT_TRUE(RunUntil([&] { return s.link() == desk::Link::kSignedIn; }, 10000)) << desk_->message().toStdString();

  // A break first, so no call comes while the console catches up.
  desk_->findChild<QAction*>("reason_12")->trigger();
  ASSERT_TRUE(TileSays("식사")) << Tile();
  EXPECT_TRUE(sim_->WaitFor("PERSON a1 works from a desk", 5)) << sim_->Out();

  QTest::keyClick(desk_.get(), Qt::Key_F5);
  ASSERT_TRUE(TileSays("상담대기")) << Tile();

  // Ready for a few seconds, the person is rung; the console sees the call answered.
  ASSERT_TRUE(RunUntil([&] { return s.phase() == desk::CallPhase::kRinging; }, 15000)) << sim_->Out();
  QTest::keyClick(desk_.get(), Qt::Key_F2);
  ASSERT_TRUE(RunUntil([&] { return s.phase() == desk::CallPhase::kTalking; }, 5000));
  ASSERT_TRUE(TileSays("상담중")) << Tile();
  EXPECT_EQ(s.state(), 4);

  QTest::keyClick(desk_.get(), Qt::Key_F3);
  ASSERT_TRUE(RunUntil([&] { return s.phase() == desk::CallPhase::kEnded; }, 5000));
  desk_->findChild<QAction*>("reason_11")->trigger();
  ASSERT_TRUE(TileSays("휴식")) << Tile();
}

}  // namespace
}  // namespace vantrik
