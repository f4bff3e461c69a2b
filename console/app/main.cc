// vantrik: the supervisor's monitoring console. One instance per user; the data module is
// made before the main window so the server host and company are known to every window.
// `vantrik --sign-in` writes the login hand-over first (the dialog, or with its four fields
// from a script, without a window: scripted_sign_in.h).
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QTranslator>
#include <cstdio>
#include <string>
#include <vector>

#include "db/db_connection.h"
#include "db/dm_mysql.h"
#include "instance_lock.h"
#include "settings/scripted_sign_in.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/qt_language.h"
#include "settings/settings.h"
#include "settings/sign_in_request.h"
#include "ui/dialogs/instance_guard.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/main/frm_main.h"
#include "ui/main/window_place.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  vantrik::SignInCommand command;
  std::string error;
  if (vantrik::ParseSignInCommand(args, &command, &error) != vantrik::kSignInDone) {
    // One line of usage: the whole text is a --help away, and a script's log stays short.
    const std::string usage = vantrik::SignInUsage();
    std::fprintf(stderr, "vantrik: %s\n%s(vantrik --help lists every option)\n", error.c_str(),
                 usage.substr(0, usage.find('\n') + 1).c_str());
    return vantrik::kSignInRefused;
  }
  if (command.mode == vantrik::SignInMode::kHelp) {
    std::fputs(vantrik::SignInUsage().c_str(), stdout);
    return 0;
  }
  if (command.mode == vantrik::SignInMode::kVersion) {
    std::printf("vantrik %s\n", VANTRIK_VERSION);
    return 0;
  }
  // No QApplication: an installation script has no display.
  if (command.mode == vantrik::SignInMode::kScripted)
    return vantrik::RunScriptedSignIn(command, STDIN_FILENO, stdout, stderr);

  // Qt takes its own options (-platform and the like), the only ones left in `rest`.
  std::vector<char*> qtArgv{argv[0]};
  for (const std::string& a : command.rest) qtArgv.push_back(const_cast<char*>(a.c_str()));
  int qtArgc = static_cast<int>(qtArgv.size());
  qtArgv.push_back(nullptr);
  vdb::InitClientLibrary();  // on this thread, before the statistics' workers connect
  QApplication app(qtArgc, qtArgv.data());
  QApplication::setApplicationName(QStringLiteral("vantrik"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vantrik")));
  QTranslator qtKorean;
  vantrik::InstallQtTranslations(&app, &qtKorean);

  platform::InstanceLock guard;
  if (!vantrik::TakeInstanceGuard(&guard, vantrik::ShowStartWarning)) return 1;

  if (command.mode == vantrik::SignInMode::kDialog && !vantrik::RunSignInDialog(nullptr)) return 0;

  vantrik::ConsoleState& g = vantrik::Globals();
  g.ProgramDir = vantrik::ProgramDirectory();
  vantrik::TdmMySql dmMySql;
  dmMySql.showMessage = vantrik::ShowAppMessage;
  dmMySql.DataModuleCreate();
  vantrik::TfrmZEPACTI_Mon frmZEPACTI_Mon(&dmMySql, vantrik::ConfigPathsFor(g.ProgramDir));
  // Four fifths of the screen (the design size, 975 x 568, at least), unless the user left it
  // otherwise.
  vantrik::ShowWindowAsLeft(&frmZEPACTI_Mon, QSize(975, 568));
  return app.exec();
}
