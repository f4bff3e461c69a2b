// The console's load: the main window with both channel polls running against a
// channel-status server, measured over SECONDS after a 5-second start. The statistics query
// answers at once with zeros, so no database is needed; it runs once in the window.
//
//   console_load SECONDS CTI_PORT IVR_PORT
// Run it through console_load.sh, which starts chanstat-sim and the floor beside it.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "db/dm_mysql.h"
#include "load_figures.h"
#include "registry.h"
#include "settings/console_state.h"
#include "ui/frm_ivr_mon.h"
#include "ui/frm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: console_load SECONDS CTI_PORT IVR_PORT\n");
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  char dir[] = "/tmp/vantrik-load-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) return 1;
  setenv("VANTRIK_REGISTRY_DIR", dir, 1);
  HKEY key;
  platform::RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\RUVO", &key, nullptr);
  platform::RegSetValue(key, "app", platform::kRegSz, "V1ZkU2RHRlhORDA9", 17);
  platform::RegCloseKey(key);

  using namespace vantrik;
  TdmMySql dm;
  dm.query = [](const vdb::DbSettings&, const vdb::StatsWindow&, const std::string&, vdb::CallStats*) {
    return static_cast<int>(vdb::kStatsOk);
  };
  Globals().ServerHost = "127.0.0.1";
  ConfigPaths config{std::string(dir) + "/Config.ini", std::string(dir) + "/Config.ini"};
  TfrmZEPACTI_Mon win(&dm, config);
  win.ctiPort = std::atoi(argv[2]);
  win.ivrPort = std::atoi(argv[3]);
  win.show();
  QTimer::singleShot(200, [&] {
    if (win.frmIVR_Mon != nullptr) win.frmIVR_Mon->bIVR_Start->click();
  });
  LoadFigures figures;
  QTimer::singleShot(5000, [&] { figures.Start(); });
  QTimer::singleShot(5000 + seconds * 1000, [&] {
    figures.Report("vantrik main window, CTI and IVR polls");
    std::printf("CTI replies shown: idle %s ready %s block %s busy %s\n",
                win.eChannelState_Idle->text().toUtf8().constData(),
                win.eChannelState_Ready->text().toUtf8().constData(),
                win.eChannelState_Block->text().toUtf8().constData(),
                win.eChannelState_Busy->text().toUtf8().constData());
    app.quit();
  });
  return app.exec();
}
