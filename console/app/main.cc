// vantrik: the supervisor's monitoring console. One instance per user; the data module is
// made before the main window so the server host and company are known to every window.
#include <QApplication>
#include <QIcon>

#include "db/dm_mysql.h"
#include "instance_lock.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/settings.h"
#include "ui/main/frm_main.h"
#include "ui/dialogs/instance_guard.h"
#include "ui/dialogs/message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vantrik"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vantrik")));

  platform::InstanceLock guard;
  if (!vantrik::TakeInstanceGuard(&guard, vantrik::ShowStartWarning)) return 1;

  vantrik::ConsoleState& g = vantrik::Globals();
  g.ProgramDir = vantrik::ProgramDirectory();
  vantrik::TdmMySql dmMySql;
  dmMySql.showMessage = vantrik::ShowAppMessage;
  dmMySql.DataModuleCreate();
  vantrik::TfrmZEPACTI_Mon frmZEPACTI_Mon(&dmMySql, vantrik::ConfigPathsFor(g.ProgramDir));
  frmZEPACTI_Mon.show();
  return app.exec();
}
