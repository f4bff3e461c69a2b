// The console's load as a supervisor runs it: the main window with both channel polls, the
// statistics query against the database and the hosted control monitoring live agents,
// measured over SECONDS after a 5-second start. The registry (server, company, login, the
// registered control) is the caller's, in $VANTRIK_REGISTRY_DIR.
//
//   console_load SECONDS CTI_PORT IVR_PORT CTI_SERVER_PORT [STATUS_EVERY]
// Run it through console_load.sh, which starts the database, the simulators and the floor, or
// bench/soak.sh, which asks for a status line every STATUS_EVERY seconds: resident memory,
// open descriptors and each source's health (G green, A amber, R red, - idle).
#include <dirent.h>

#include <QApplication>
#include <ctime>
#include <string>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "db/dm_mysql.h"
#include "load_figures.h"
#include "settings/console_state.h"
#include "supervision/health.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/main/frm_main.h"
#include "web/board_host.h"

namespace {

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  return n - 1;  // the directory's own
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: console_load SECONDS CTI_PORT IVR_PORT CTI_SERVER_PORT\n");
    return 2;
  }
  const int seconds = std::atoi(argv[1]);

  using namespace vantrik;
  // Where the program keeps its modules (the web board's, when Config.ini enables it).
  Globals().ProgramDir = VANTRIK_APP_DIR;
  TdmMySql dm;
  dm.DataModuleCreate();
  ConfigPaths config{"Config.ini", "Config.ini"};
  TfrmZEPACTI_Mon win(&dm, config);
  win.ctiPort = std::atoi(argv[2]);
  win.ivrPort = std::atoi(argv[3]);
  win.agentOptions.ctiPort = std::atoi(argv[4]);
  // A box would wait for a click nobody gives; the bench reports what it would have said.
  win.agentOptions.openBox = [](const QString& text) { std::fprintf(stderr, "box: %s\n", text.toUtf8().constData()); };
  win.agentOptions.retextBox = win.agentOptions.openBox;
  win.show();
  const int statusEvery = argc > 5 ? std::atoi(argv[5]) : 0;
  QTimer status;
  if (statusEvery > 0) {
    QObject::connect(&status, &QTimer::timeout, [&] {
      static const char kLevels[] = {'-', 'G', 'A', 'R'};
      std::string health;
      for (int i = 0; i < kHealthSources; ++i) {
        health += kLevels[static_cast<int>(win.health.Level(static_cast<HealthSource>(i)))];
      }
      std::printf("status t=%lld rss=%ld fds=%d health=%s login=%d\n", static_cast<long long>(std::time(nullptr)),
                  LoadFigures::statusKb("VmRSS:"), OpenDescriptors(), health.c_str(), Globals().LoginCount);
      std::fflush(stdout);
    });
    status.start(statusEvery * 1000);
  }
  QTimer::singleShot(200, [&] {
    if (win.frmIVR_Mon != nullptr) win.frmIVR_Mon->bIVR_Start->click();
  });
  LoadFigures figures;
  QTimer::singleShot(5000, [&] { figures.Start(); });
  QTimer::singleShot(5000 + seconds * 1000, [&] {
    figures.Report("vantrik: CTI and IVR polls, statistics, control monitoring");
    std::printf("header: waiting %s, ready %s, logged in %s; calls today %s; agent tiles %d\n",
                win.pNumOfQueue->text().toUtf8().constData(), win.pNumOfReady->text().toUtf8().constData(),
                win.pNumOfLogin->text().toUtf8().constData(), win.pTotCall->text().toUtf8().constData(),
                win.frmAgent_State != nullptr ? win.frmAgent_State->AgentStates().AgentCount() : 0);
    if (win.webBoard != nullptr && win.webBoard->Server() != nullptr) {
      std::printf("web board: port %d, %d viewers at the end\n", win.webBoard->Server()->Port(),
                  win.webBoard->Server()->Viewers());
    }
    std::printf("CTI replies shown: idle %s ready %s block %s busy %s\n",
                win.eChannelState_Idle->text().toUtf8().constData(),
                win.eChannelState_Ready->text().toUtf8().constData(),
                win.eChannelState_Block->text().toUtf8().constData(),
                win.eChannelState_Busy->text().toUtf8().constData());
    app.quit();
  });
  return app.exec();
}
