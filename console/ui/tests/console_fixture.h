// The fixture of the console's window tests: Qt on the offscreen platform, a temporary
// directory that is the current directory (with its Log folder), registry and Config.ini of
// its own, the handed-over login "admin", and a data module whose query the test supplies.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "codepage.h"
#include "db/dm_mysql.h"
#include "registry.h"
#include "settings/console_state.h"
#include "ui/main/frm_main.h"

namespace vantrik {

inline QApplication* TestApp() {
  static int argc = 1;
  static char arg0[] = "console_test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    // Offscreen always; a test may give it options (a screen of its own size).
    const char* qpa = getenv("QT_QPA_PLATFORM");
    if (qpa == nullptr || std::string_view(qpa).substr(0, 9) != "offscreen") setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return app;
}

inline std::string Cp(const char* utf8) {
  std::string out;
  platform::Utf8ToCp949(utf8, &out);
  return out;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrik-console-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("VANTRIK_REGISTRY_DIR", (dir_ + "/registry").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);  // a log without Log/ lands here
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    mkdir("Log", 0755);
    TestApp();
    ResetConsoleState();
    SetString("SOFTWARE\\VX260\\MANAGER", "CTI_SERVER_IP_ADDRESS", "127.0.0.1");
    SetString("SOFTWARE\\VX260\\MANAGER", "Com_ID", "C01");
    SetString("SOFTWARE\\Microsoft\\RUVO", "app", "V1ZkU2RHRlhORDA9");  // admin
    SetString("SOFTWARE\\Microsoft\\RUVO", "app1", "");
    config_ = {dir_ + "/Config.ini", dir_ + "/Config.ini"};
  }
  void TearDown() override {
    win_.reset();
    dm_.reset();
    if (chdir("/tmp") != 0) perror("chdir");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static void SetString(const char* key, const char* name, const std::string& value) {
    HKEY h;
    ASSERT_EQ(platform::RegCreateKey(HKEY_CURRENT_USER, key, &h, nullptr), 0);
    platform::RegSetValue(h, name, platform::kRegSz, value.c_str(),
                          static_cast<unsigned long>(value.size() + 1));
    platform::RegCloseKey(h);
  }
  static void SetDword(const char* key, const char* name, int value) {
    HKEY h;
    ASSERT_EQ(platform::RegCreateKey(HKEY_CURRENT_USER, key, &h, nullptr), 0);
    platform::RegSetValue(h, name, platform::kRegDword, &value, 4);
    platform::RegCloseKey(h);
  }

  // Creates the data module and the main window as the program does, without showing it.
  void Create() {
    dm_ = std::make_unique<TdmMySql>();
    dm_->DataModuleCreate();
    dm_->query = [this](const vdb::DbSettings&, const vdb::StatsWindow& w, const std::string& company,
                        vdb::CallStats* out) {
      windows_.push_back(w);
      company_ = company;
      *out = stats_;
      return statsCode_;
    };
    dm_->showMessage = [this](const QString& text) { messages_.push_back(text.toStdString()); };
    win_ = std::make_unique<TfrmZEPACTI_Mon>(dm_.get(), config_);
    // The agent window reads the directory the test supplies and, when hostControl_ is set,
    // hosts the control named by controlName_; its boxes are recorded.
    win_->agentOptions.directory = [this](const vdb::DbSettings&, const std::string&, size_t maxRows,
                                          std::vector<vdb::AgentRow>* rows, size_t* rowsRead) {
      rows->assign(directory_.begin(), directory_.begin() + std::min(directory_.size(), maxRows));
      if (rowsRead != nullptr) *rowsRead = directory_.size();
      return directoryCode_;
    };
    win_->agentOptions.controlName = controlName_;
    win_->agentOptions.hostControl = hostControl_;
    win_->agentOptions.openBox = [this](const QString& text) { agentBoxes_.push_back(text.toStdString()); };
    win_->agentOptions.retextBox = [this](const QString& text) { agentBoxes_.back() = text.toStdString(); };
    win_->showWarning = [this](const QString& text, const QString& caption) {
      messages_.push_back(caption.toStdString() + "|" + text.toStdString());
      return signInFromBox_ ? signInFromBox_() : false;
    };
    win_->terminate = [this] { terminated_ = true; };
  }
  // Shows the window and runs its first-showing handler.
  void CreateAndShow() {
    Create();
    win_->show();
    RunUntil([this] { return win_->frmIVR_Mon != nullptr || terminated_; }, 2000);
  }

  template <typename Pred>
  static bool RunUntil(Pred done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents();
    }
    return true;
  }

  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
  ConfigPaths config_;
  std::unique_ptr<TdmMySql> dm_;
  std::unique_ptr<TfrmZEPACTI_Mon> win_;
  std::vector<vdb::StatsWindow> windows_;
  std::vector<std::string> messages_;
  std::string company_;
  vdb::CallStats stats_;
  int statsCode_ = vdb::kStatsOk;
  std::vector<vdb::AgentRow> directory_;
  int directoryCode_ = vdb::kDirectoryOk;
  bool hostControl_ = false;
  std::string controlName_ = "{00000000-0000-0000-0000-00000000BAD0}";
  std::vector<std::string> agentBoxes_;
  bool terminated_ = false;
  std::function<bool()> signInFromBox_;  // the no-login box's sign-in button, when set
};

}  // namespace vantrik
