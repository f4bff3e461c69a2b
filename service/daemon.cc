/*
 * Runs the service side of the event loop. Start builds the floor session from the settings, opens
 * the web board when it is enabled and wires the session's change and first-try callbacks to it,
 * then starts a one-second Tick that republishes /healthz and /metrics. Signals arrive through the
 * signalfd that a socket notifier watches, and lead to Reload or Stop. Log is the one sink for the
 * session's, the board's and the daemon's own lines: each goes to the journal in UTF-8 and to the
 * operation log in CP949. The board is always torn down before the session, because its input hook
 * holds the session's raw pointer.
 */
#include "daemon.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <iterator>

#include "journal.h"
#include "sd_notify.h"
#include "session/floor_session.h"
#include "session/session_health.h"
#include "settings/console_state.h"
#include "settings/operation_log_file.h"
#include "settings/settings.h"
#include "settings/text_cp949.h"
#include "web/board_host.h"
#include "web/board_server.h"

namespace vantrik {
namespace {

// The session and the board hand over CP949 text, the journal takes UTF-8 and the operation log
// takes CP949 again, so both directions are needed.
std::string Utf8(const std::string& cp949) { return FromCp949(cp949).toStdString(); }
std::string Cp(const std::string& utf8) { return ToCp949(QString::fromStdString(utf8)); }

}  // namespace

Daemon::Daemon(const std::string& configFile, const ServiceDirs& dirs, const ServiceSettings& settings, int signalFd)
    : configFile_(configFile), dirs_(dirs), settings_(settings), signalFd_(signalFd) {
  // Qt owns the notifier as this object's child, and it fires while the signalfd has a signal
  // queued.
  signals_ = new QSocketNotifier(signalFd_, QSocketNotifier::Read, this);
  connect(signals_, &QSocketNotifier::activated, this, &Daemon::TakeSignal);
  // Only the interval is set here; Start starts the timer once the session exists.
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &Daemon::Tick);
  // Its interval is set by Start, and only when the environment asks for a watchdog.
  connect(&watchdog_, &QTimer::timeout, this, [] { Notify("WATCHDOG=1"); });
}

Daemon::~Daemon() {
  // The board goes first because its inputs hook calls into the session through a raw pointer.
  board_.reset();
  session_.reset();
}

void Daemon::Log(int priority, const std::string& utf8) const {
  Journal(priority, utf8);
  AppendOperationLine(OperationLogFileIn(dirs_.logs), OperationLogLine(1, Cp(utf8)));
}

int Daemon::Start() {
  ConsoleState& g = Globals();
  g.ProgramDir = ProgramDirectory();
  // Fills the shared console state from the settings before the session is created.
  ApplyServiceSettings(settings_, &g);

  FloorSession::Options options;
  options.ctiPort = settings_.chanstatCtiPort;
  options.ivrPort = settings_.chanstatIvrPort;
  options.controlPort = settings_.ctiPort;
  // Converts seconds to milliseconds: STATS_SECONDS=60 gives 60000.
  options.statsEveryMs = settings_.statsSeconds * 1000;
  options.log = [this](int priority, const std::string& cp949) { Log(priority, Utf8(cp949)); };
  session_ = std::make_unique<FloorSession>(options);
  session_->SetAlarms(settings_.alarms);
  if (!session_->Start()) {
    Log(kFloorError, "서비스의 로그인 정보가 없습니다: 먼저 vantrikd --sign-in --server HOST --company ID --user ID "
                     "--password-stdin 으로 서비스 전용 관리자 계정을 넣으십시오 (레지스트리 " + dirs_.registry + ")");
    // Returned before the board or the timers exist, so main ends without entering the event loop.
    return kDaemonNotSignedIn;
  }

  if (settings_.board.enabled) {
    WebBoard::Hooks hooks;
    hooks.log = [this](const std::string& cp949) { Log(kFloorInfo, Utf8(cp949)); };
    hooks.message = [this](const QString& text) { Log(kFloorWarning, text.toStdString()); };
    FloorSession* session = session_.get();
    // Captures the raw session pointer, not this; the destructor's and Stop's order keeps it valid
    // for as long as the board lives.
    hooks.inputs = [session] { return session->Inputs(); };
    hooks.tokenFile = dirs_.state + "/board.token";
    hooks.maxViewers = settings_.board.maxViewers;
    board_ = WebBoard::Open(ConfigPaths{configFile_, configFile_}, hooks);
    if (board_ == nullptr) return kDaemonFailed;  // the hooks have said why
    // Set only once the board has opened, so each session change reaches it; the check covers Stop
    // having reset the board already.
    session_->changed = [this](int sections) {
      if (board_) board_->Changed(sections);
    };
  } else {
    Log(kFloorWarning, "웹 상황판이 꺼져 있습니다 ([WEB BOARD] ENABLED=1): /healthz 와 /metrics 도 없습니다");
  }
  // Ready sends READY=1 at most once, however often the session calls this.
  session_->tried = [this] { Ready(); };
  const long long watchdog = WatchdogUsec();
  if (watchdog > 0) {
    // Pings at half of systemd's interval, with microseconds turned into milliseconds:
    // WATCHDOG_USEC=30000000 gives 15000 ms.
    watchdog_.start(static_cast<int>(watchdog / 2000));
    Notify("WATCHDOG=1");
  }
  // A first Tick at once, so /healthz and /metrics exist before the first second has passed.
  Tick();
  tick_.start();
  return 0;
}

void Daemon::Ready() {
  // The flag limits READY=1 and its log line to a single time.
  if (ready_) return;
  ready_ = true;
  // Refreshes the documents at once, so they reflect the finished first round.
  Tick();
  Log(kFloorInfo, "모든 원천에 한 번씩 물었습니다: 준비되었습니다");
  Notify("READY=1\nSTATUS=serving the board");
}

// Once a second: the documents a health check and a scraper read, from the session's models.
void Daemon::Tick() {
  if (!session_) return;
  const HealthBoard& health = session_->Health();
  const std::string down = FirstDownSource(health);
  // Logs only when the first down source changes, not every second; an empty string means every
  // source answers.
  if (down != down_) {
    if (!down.empty()) Log(kFloorWarning, "원천이 응답하지 않습니다: " + down);
    else Log(kFloorInfo, "모든 원천이 다시 응답합니다");
    down_ = down;
  }
  // With the board off or its server not open, only the log transition above takes place.
  if (!board_ || board_->Server() == nullptr) return;
  BoardServer* server = board_->Server();
  // A health check gets 200 "ok" while every source answers, and otherwise 503 with the down
  // source's name.
  if (down.empty()) server->SetDocument("/healthz", 200, "text/plain; charset=utf-8", "ok", true);
  else server->SetDocument("/healthz", 503, "text/plain; charset=utf-8", QByteArray::fromStdString(down), true);
  const ConsoleState& g = Globals();
  const BoardTraffic traffic = server->Traffic();
  FloorFigures f;
  f.health = &health;
  f.now = std::time(nullptr);
  f.waiting = g.QueueCount;
  f.ready = g.ReadyCount;
  f.loggedIn = g.LoginCount;
  const BoardCalls& calls = session_->Calls();
  f.callsKnown = calls.known;
  f.callsTotal = calls.total;
  f.callsInbound = calls.inbound;
  f.callsOutbound = calls.outbound;
  f.callsMissed = calls.missed;
  f.viewers = server->Viewers();
  f.bytesSent = traffic.bytesSent;
  f.viewersDropped = traffic.viewersDropped;
  server->SetDocument("/metrics", 200, "text/plain; version=0.0.4; charset=utf-8",
                      QByteArray::fromStdString(MetricsText(f)), false);
}

void Daemon::TakeSignal() {
  signalfd_siginfo info;
  // Drains every queued signal. The descriptor is nonblocking, so the loop ends when read comes up
  // short or fails.
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGHUP) Reload();
    else if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) Stop();
  }
}

// A settings file with a wrong value changes nothing: the log names the value, and the service
// runs on with what it had. The board's address, port, certificate and the sources' ports are
// read at the start only.
void Daemon::Reload() {
  // Every path out of Reload sends READY=1 again, which ends the RELOADING=1 state.
  Notify("RELOADING=1");
  ServiceSettings next;
  std::string error;
  // On a bad file, the parser's local result is dropped and settings_ stays untouched.
  if (ReadServiceSettings(configFile_, &next, &error) != kServiceSettingsOk) {
    Log(kFloorWarning, "설정을 다시 읽지 못했습니다 (" + configFile_ + "): " + error + ". 이전 설정을 그대로 씁니다");
    Notify("READY=1");
    return;
  }
  // These are compared only to decide on the warning; none of them is taken from next.
  const bool restartNeeded = next.board.address != settings_.board.address || next.board.port != settings_.board.port ||
                             next.board.certFile != settings_.board.certFile || next.board.enabled != settings_.board.enabled ||
                             next.chanstatCtiPort != settings_.chanstatCtiPort ||
                             next.chanstatIvrPort != settings_.chanstatIvrPort || next.ctiPort != settings_.ctiPort ||
                             next.dbPort != settings_.dbPort || next.statsSeconds != settings_.statsSeconds;
  // ApplyServiceSettings writes DbPort too, so the port the session started with is put back
  // afterwards.
  const int keptDbPort = settings_.dbPort;
  // Only the alarms, the work-start hour and the four colour tables are taken from the new file.
  settings_.alarms = next.alarms;
  settings_.workStartHour = next.workStartHour;
  std::copy(std::begin(next.fontColours), std::end(next.fontColours), settings_.fontColours);
  std::copy(std::begin(next.backColours), std::end(next.backColours), settings_.backColours);
  std::copy(std::begin(next.agentFontColours), std::end(next.agentFontColours), settings_.agentFontColours);
  std::copy(std::begin(next.agentBackColours), std::end(next.agentBackColours), settings_.agentBackColours);
  ApplyServiceSettings(settings_, &Globals());
  Globals().DbPort = keptDbPort;
  if (session_) session_->SetAlarms(settings_.alarms);
  // kAll marks every section changed, so the board picks up the new colours and alarms.
  if (board_) board_->Changed(BoardModel::kAll);
  Log(kFloorInfo, "설정을 다시 읽었습니다 (" + configFile_ + ")");
  if (restartNeeded) Log(kFloorWarning, "주소, 포트와 통계 주기의 변경은 서비스를 다시 시작해야 적용됩니다");
  Notify("READY=1");
}

void Daemon::Stop() {
  Notify("STOPPING=1");
  Log(kFloorInfo, "종료합니다: CTI 세션을 닫습니다");
  // The timers stop first, so no Tick or watchdog ping runs while the members are reset.
  tick_.stop();
  watchdog_.stop();
  // The board goes before the session, as in the destructor.
  board_.reset();
  // The control logs out on its thread; its host waits a bounded time for that.
  session_.reset();
  // Makes exec in main return 0; main then waits for the database workers before it ends.
  QCoreApplication::exit(kDaemonDone);
}

}  // namespace vantrik
