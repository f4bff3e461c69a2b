// vantrik-agent: the desk agents work in. Without arguments it opens its sign-in dialog; with
// --server, --agent, --extension and --password-stdin it signs in at start, the password read
// from standard input (never from the arguments, which other users can read).
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "session/desk_args.h"
#include "settings/text_cp949.h"
#include "ui/desk_window.h"

// The arguments are checked before QApplication exists, so a bad argument ends the run with status
// 2 and the usage text on standard error without any window being made.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  desk::DeskArgs parsed;
  std::string why;
  if (!desk::ParseDeskArgs(args, &parsed, &why)) {
    std::fprintf(stderr, "vantrik-agent: %s\n%s", why.c_str(), desk::DeskUsage().c_str());
    return 2;
  }
  if (parsed.help) {
    std::fputs(desk::DeskUsage().c_str(), stdout);
    return 0;
  }
  std::string password;
  // The password line is read before the window exists; a failed read ends the run with status 2,
  // just like a bad argument.
  if (parsed.signInAtStart && !desk::ReadPasswordLine(stdin, &password, &why)) {
    std::fprintf(stderr, "vantrik-agent: %s\n", why.c_str());
    return 2;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("vantrik-agent");
  QApplication::setWindowIcon(QIcon::fromTheme("vantrik-agent"));
  desk::DeskWindow::Options options;
  options.configPath = parsed.configPath;
  options.settingsPath = parsed.settingsPath;
  desk::DeskWindow window(options);
  window.resize(980, 620);
  window.show();
  if (parsed.signInAtStart) {
    desk::SignInData data;
    data.host = QByteArray::fromStdString(parsed.host);
    data.port = parsed.port;
    // The agent ID and the password travel to the sign-in as CP949 bytes, converted from the UTF-8
    // the arguments and standard input give.
    data.agentId = QByteArray::fromStdString(vantrik::ToCp949(QString::fromStdString(parsed.agentId)));
    data.password = QByteArray::fromStdString(vantrik::ToCp949(QString::fromStdString(password)));
    data.extension = parsed.extension;
    // Once its CP949 copy is in `data`, the std::string holding the typed password is overwritten
    // with NULs, keeping its length.
    password.assign(password.size(), '\0');
    // `remember` carries the same sign-in as text for the dialog to show later, and holds no
    // password.
    desk::RememberedSignIn remember;
    remember.host = QString::fromStdString(parsed.host);
    remember.port = parsed.port;
    remember.agentId = QString::fromStdString(parsed.agentId);
    remember.extension = QString::number(parsed.extension);
    window.SignInNow(data, remember);
  } else {
    // The zero-delay timer fires only once app.exec() runs the event loop, so the sign-in dialog
    // opens over the window already shown.
    QTimer::singleShot(0, &window, &desk::DeskWindow::OpenSignIn);
  }
  return app.exec();
}
