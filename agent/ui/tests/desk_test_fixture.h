// The world the desk's window tests run in: a registry with the real control registered,
// cti-sim on a free loopback port with a scenario of the test's own, the window offscreen,
// and what to wait for and read (the simulator's lines, the control's log, labels, actions).
#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module_test_dir.h"
#include "shell_integration_support.h"
#include "ui/desk_window.h"

namespace desk {

inline QApplication* App() {
  static int argc = 1;
  static char name[] = "desk_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// The caller's data holds markup, control characters and a text longer than its field.
const char kScenario[] =
    "agent  a1  1234  김민준  G1  고객상담팀  3101\n"
    "agent  a2  1234  이서연  G1  고객상담팀  3102\n"
    "agent  a3  1234  박지훈  G1  고객상담팀  3103\n"
    "login-fail a3 -5\n"
    "ring   a1  1500  C0001  0212345678  1588  "
    "\"<b>VIP</b><img src=x onerror=alert(1)>~홍길동~0123456789012345678901234567890123456789012345\"\n"
    "waiting 3\n";

class DeskTest : public ModuleTestDir {
 protected:
  void SetUp() override {
    App();
    ModuleTestDir::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    integ::Child regsvr({REGSVR_PATH, TELVOQ_MODULE_PATH}, dir_ + "/regsvr.out", dir_ + "/regsvr.err");
    ASSERT_EQ(regsvr.Wait(), 0) << regsvr.Out() << regsvr.Err();
  }

  // The peer goes first, so that a control thread a silent peer held inside a call comes back
  // and ends within the test, not while the process ends.
  void TearDown() override {
    sim_.reset();
    EXPECT_TRUE(host::ControlThread::EndLeftThreads(10000)) << "a control thread is still inside a call";
    ModuleTestDir::TearDown();
  }

  void StartSim(const std::vector<std::string>& options = {}, const char* scenario = kScenario) {
    std::ofstream(dir_ + "/sim.scenario") << scenario;
    sim_ = integ::StartCtiSim(dir_ + "/sim.scenario", options, dir_ + "/sim", 0, &port_);
    ASSERT_GT(port_, 0);
  }

  std::unique_ptr<DeskWindow> Open(const std::string& control = "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}") {
    DeskWindow::Options o;
    o.control = control;
    o.configPath = dir_ + "/no-Config.ini";
    o.settingsPath = settingsPath_.empty() ? dir_ + "/no-vantrik-agent.ini" : settingsPath_;
    auto w = std::make_unique<DeskWindow>(o);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), 5000));
    return w;
  }

  SignInData As(const char* agent, int extension) const {
    SignInData d;
    d.host = "127.0.0.1";
    d.port = port_;
    d.agentId = agent;
    d.password = "1234";
    d.extension = extension;
    return d;
  }

  static bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    return true;
  }
  static void Pump(int ms) { RunUntil([] { return false; }, ms); }
  bool SimSays(const std::string& text, int times = 1) {
    return RunUntil([&] { return integ::Child::Count(sim_->Out(), text) >= times; }, 10000);
  }
  // Where a key typed on the keyboard goes: the focused widget, else the window.
  static QWidget* Focus(DeskWindow& w) {
    QWidget* f = QApplication::focusWidget();
    return f != nullptr ? f : &w;
  }
  static QString LabelText(DeskWindow& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
  static QAction* Action(DeskWindow& w, const char* name) { return w.findChild<QAction*>(name); }

  // The control's log lines so far.
  std::string ControlLog() const {
    std::string all;
    if (!std::filesystem::is_directory(LogDir())) return all;
    for (const auto& entry : std::filesystem::directory_iterator(LogDir())) all += integ::ReadAll(entry.path().string());
    return all;
  }
  bool ControlSays(const std::string& text, int times = 1) {
    return RunUntil([&] { return integ::Child::Count(ControlLog(), text) >= times; }, 10000);
  }

  // Answers the desk's question `name` ("end the call?", "transfer to one not ready?") with
  // `key` once it shows; Asked(i) then says what the i-th question asked.
  QString AnswerTheQuestionWith(Qt::Key key, const char* name = "endCallQuestion") {
    auto asked = std::make_shared<QString>();
    auto* poll = new QTimer();
    const QString wanted = QString::fromLatin1(name);
    QObject::connect(poll, &QTimer::timeout, [poll, asked, key, wanted] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || box->objectName() != wanted) return;
      *asked = box->text();
      poll->stop();
      poll->deleteLater();
      if (key == Qt::Key_Y) {
        for (QAbstractButton* b : box->buttons())
          if (b->text() == QString("예")) b->click();
      } else {
        QTest::keyClick(box, key);
      }
    });
    poll->start(20);
    questions_.push_back(asked);
    return QString();
  }
  QString Asked(std::size_t i) const { return i < questions_.size() ? *questions_[i] : QString(); }

  std::vector<std::shared_ptr<QString>> questions_;
  std::unique_ptr<integ::Child> sim_;
  int port_ = 0;
  std::string settingsPath_;
};

using DeskWindowTest = DeskTest;

}  // namespace desk
