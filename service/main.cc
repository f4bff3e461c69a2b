// vantrikd: the floor and the web board as a service, with no window and no display. See
// daemon_args.h for its command line, daemon.h for what runs, vantrikd.service for its unit.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>
#include <string>
#include <vector>

#include "daemon.h"
#include "db/db_connection.h"
#include "daemon_args.h"
#include "journal.h"
#include "service_dirs.h"
#include "service_settings.h"
#include "settings/scripted_sign_in.h"
#include "source_check.h"
#include "web/board_settings.h"

namespace {

int BoardUrl(const vantrik::ServiceSettings& settings, const vantrik::ServiceDirs& dirs) {
  if (!settings.board.enabled) {
    std::fprintf(stderr, "vantrikd: the board is off in the settings ([WEB BOARD] ENABLED=1)\n");
    return 1;
  }
  std::string token, error;
  bool made = false;
  if (vantrik::LoadOrMakeTokenFile(dirs.state + "/board.token", &token, &made, &error) != 0) {
    std::fprintf(stderr, "vantrikd: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", vantrik::BoardAddress(settings.board, token).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  vantrik::DaemonCommand command;
  std::string error;
  if (vantrik::ParseDaemonArgs(args, &command, &error) != vantrik::kDaemonArgsOk) {
    std::fprintf(stderr, "vantrikd: %s\n%s", error.c_str(), vantrik::DaemonUsage().c_str());
    return 2;
  }
  if (command.mode == vantrik::DaemonMode::kHelp) {
    std::fputs(vantrik::DaemonUsage().c_str(), stdout);
    return 0;
  }
  if (command.mode == vantrik::DaemonMode::kVersion) {
    std::printf("vantrikd %s\n", VANTRIK_VERSION);
    return 0;
  }
  const vantrik::ServiceDirs dirs = vantrik::ServiceDirsFromEnvironment();
  if (!vantrik::MakeServiceDirs(dirs, &error)) {
    vantrik::Journal(3, "vantrikd: " + error);
    return 1;
  }
  vantrik::ExportServiceDirs(dirs);
  if (command.mode == vantrik::DaemonMode::kSignIn) {
    return vantrik::RunScriptedSignIn(command.signIn, STDIN_FILENO, stdout, stderr, "vantrikd");
  }

  vantrik::ServiceSettings settings;
  if (vantrik::ReadServiceSettings(command.configFile, &settings, &error) != vantrik::kServiceSettingsOk) {
    vantrik::Journal(3, "vantrikd: " + error);
    return 1;
  }
  if (command.mode == vantrik::DaemonMode::kBoardUrl) return BoardUrl(settings, dirs);
  if (command.mode == vantrik::DaemonMode::kCheck) return vantrik::CheckSources(settings, stdout);

  // The signals are taken from a descriptor in the event loop; blocked before any thread starts
  // so that none of them takes one instead.
  // A starter that ignored them (a shell's background job, a test runner) must not take them
  // away: an ignored signal never reaches the descriptor.
  for (const int s : {SIGHUP, SIGTERM, SIGINT}) signal(s, SIG_DFL);
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGHUP);
  sigaddset(&taken, SIGTERM);
  sigaddset(&taken, SIGINT);
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  const int signalFd = signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) {
    vantrik::Journal(3, "vantrikd: signalfd failed");
    return 1;
  }
  vdb::InitClientLibrary();
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QCoreApplication app(qtArgc, qtArgv);
  QCoreApplication::setApplicationName(QStringLiteral("vantrikd"));
  vantrik::Daemon daemon(command.configFile, dirs, settings, signalFd);
  daemon.Log(6, std::string("vantrikd ") + VANTRIK_VERSION + " 시작: 설정 " + command.configFile + ", 상태 " + dirs.state +
                    ", 로그 " + dirs.logs);
  const int started = daemon.Start();
  if (started != 0) return started;
  const int code = QCoreApplication::exec();
  // The database's worker threads end before the process does, so that no query runs on while
  // the libraries under it are torn down.
  QThreadPool::globalInstance()->waitForDone(3000);
  daemon.Log(6, "vantrikd 끝");
  return code;
}
