// vantrikd's running part: the floor session and the web board on one event loop with no
// window, told by systemd's signals and telling it back (READY=1 once every source has been
// tried, WATCHDOG=1 from the loop). SIGHUP reads the settings again, SIGTERM and SIGINT close
// the CTI session and end the loop with 0. Besides the board's own paths it keeps two
// documents current: /healthz (no token) and /metrics (the token).
//
// The daemon owns the session, the board and the signal descriptor; it lives on the main thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <ctime>
#include <memory>
#include <string>

#include "service_dirs.h"
#include "service_settings.h"

class QSocketNotifier;

namespace vantrik {

class FloorSession;
class WebBoard;

// Exit codes.
constexpr int kDaemonDone = 0;
constexpr int kDaemonFailed = 1;
constexpr int kDaemonNotSignedIn = 78;  // no sign-in in the registry: restarting will not help

class Daemon : public QObject {
  Q_OBJECT
 public:
  // `signalFd`: a signalfd for SIGHUP, SIGTERM and SIGINT, blocked before any thread started.
  Daemon(const std::string& configFile, const ServiceDirs& dirs, const ServiceSettings& settings, int signalFd);
  ~Daemon() override;

  // Starts the session and the board. 0, or the exit code to end with at once.
  int Start();

  // A line for the journal (UTF-8) and, as the console writes it, the operation log.
  void Log(int priority, const std::string& utf8) const;

 private:
  void TakeSignal();
  void Reload();
  void Stop();
  void Tick();
  void Ready();

  std::string configFile_;
  ServiceDirs dirs_;
  ServiceSettings settings_;
  int signalFd_;
  QSocketNotifier* signals_ = nullptr;
  std::unique_ptr<FloorSession> session_;
  std::unique_ptr<WebBoard> board_;
  QTimer tick_, watchdog_;
  bool ready_ = false;
  std::string down_;  // the source /healthz names, "" when all are up
};

}  // namespace vantrik
