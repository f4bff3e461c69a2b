/*
 * Runs the floor's sources on single-shot Qt timers and folds their answers into the session's
 * models. Each timer's handler does one round of work and restarts its own timer when that round
 * ends, so no source is asked twice at once. The channel polls and the directory read finish on
 * callbacks; the directory read runs off the GUI thread through QtConcurrent. Each source sets one
 * bit of `tried_` when it first ends. The administrator's control is started only after the first
 * directory reading, and its callbacks feed the session's health and agent table. A one-second
 * supervision tick samples the trend, counts missed monitoring rounds and detects alarm onsets.
 */
#include "session/floor_session.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "chanstat/channel_poll.h"
#include "db/console_db_settings.h"
#include "db/dm_mysql.h"
#include "kavlon_client.h"
#include "monitoring/agent_control.h"
#include "session/poll_lines.h"
#include "settings/app_texts.h"
#include "settings/base64.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"
#include "settings/text_cp949.h"

namespace vantrik {
namespace {

std::string Cp(const QString& text) { return ToCp949(text); }
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString FromBytes(const QByteArray& cp949) {
  return FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())));
}

// The CTI server's word for a second session of an account that is logged in.
constexpr const char* kAlreadyLoggedIn = "이미 로그인된 사용자 입니다";

struct DirectoryOutcome {
  int code = vdb::kDirectoryOk;
  std::vector<vdb::AgentRow> rows;
  size_t rowsRead = 0;
};

}  // namespace

FloorSession::FloorSession(const Options& options, QObject* parent)
    : QObject(parent), options_(options), dm_(std::make_unique<TdmMySql>()) {
  // Empty options fall back here, so a caller sets only what it wants to replace; tests can hand
  // in their own directory function instead of the database query.
  if (options_.controlName.empty()) options_.controlName = host::TKavlonClient::kClassId;
  if (!options_.directory) options_.directory = [](const vdb::DbSettings& s, const std::string& company, size_t most,
                                                   std::vector<vdb::AgentRow>* rows, size_t* read) {
    return vdb::SelectAgentDirectory(s, company, most, rows, read);
  };
  ctiPoll_ = new ChannelPoll(this);
  ivrPoll_ = new ChannelPoll(this);
  // Single-shot, because each handler starts its timer again only once its work has ended;
  // `superviseTimer_` alone repeats on its fixed one-second interval.
  for (QTimer* t : {&ctiTimer_, &ivrTimer_, &statsTimer_, &directoryRetry_}) t->setSingleShot(true);
  ctiTimer_.setTimerType(Qt::PreciseTimer);
  connect(&ctiTimer_, &QTimer::timeout, this, &FloorSession::PollCti);
  connect(&ivrTimer_, &QTimer::timeout, this, &FloorSession::PollIvr);
  connect(&statsTimer_, &QTimer::timeout, this, &FloorSession::QueryStats);
  connect(&directoryRetry_, &QTimer::timeout, this, &FloorSession::ReadDirectory);
  superviseTimer_.setInterval(1000);
  connect(&superviseTimer_, &QTimer::timeout, this, &FloorSession::Supervise);
  // The data module's boxes are the database's failures.
  dm_->showMessage = [this](const QString& text) { Fail(kFloorError, HealthSource::kDatabase, Cp(text)); };
}

FloorSession::~FloorSession() = default;

void FloorSession::Log(int priority, const std::string& cp949) const {
  if (options_.log) options_.log(priority, cp949);
}

// Logs first, then tells `failed`, so the log line always comes before any message the failed
// callback raises.
void FloorSession::Fail(int priority, HealthSource source, const std::string& cp949) const {
  Log(priority, cp949);
  if (options_.failed) options_.failed(source, cp949);
}

bool FloorSession::Start() {
  ConsoleState& g = Globals();
  dm_->DataModuleCreate();
  // The login is read before anything starts; with no login the channel tables, timers and
  // directory read are left untouched.
  g.LoginId = Decode3(RegReadString(kLoginKey, "app"));
  g.LoginPassword = Decode3(RegReadString(kLoginKey, "app1"));
  if (g.LoginId.empty()) {
    Log(kFloorError, Cp(U("로그인 정보가 없습니다 (관리자 로그인 필요). Error_Cdoe: 1")));
    return false;
  }
  // The tables get their waiting texts before the first poll, so the board has rows to show during
  // the first second.
  InitChannelTable(&g.CtiChannels, kCtiChannels);
  g.CtiShownCount = kCtiChannels;
  InitChannelTable(&g.IvrChannels, kIvrChannels);
  g.IvrShownCount = kIvrChannels;
  started_ = true;
  // The first polls come after 1 s, the statistics after 4 s; later polls follow the cadence the
  // poll callbacks set.
  ctiTimer_.start(1000);
  ivrTimer_.start(1000);
  statsTimer_.start(4000);
  superviseTimer_.start();
  ReadDirectory();
  return true;
}

void FloorSession::SetAlarms(const AlarmSettings& alarms) {
  alarms_ = alarms;
  Changed(BoardModel::kColours | BoardModel::kTrend | BoardModel::kAgents);
}

// The models are passed by pointer and stay valid only while the session lives; the counts, calls
// and alarm flag are copied.
BoardInputs FloorSession::Inputs() const {
  BoardInputs in;
  in.console = &Globals();
  in.agents = &agents_;
  in.health = &health_;
  in.alarms = &alarms_;
  in.trend = &trend_;
  in.ctiCounts = ctiCounts_;
  in.ivrCounts = ivrCounts_;
  in.calls = calls_;
  in.queueAlarm = queueAlarm_;
  in.now = std::time(nullptr);
  return in;
}

bool FloorSession::Tried() const {
  // Without a hosted control its bit is masked out, so 31 becomes 15 and four sources are enough.
  const int all = options_.hostControl ? kTriedAll : kTriedAll & ~kTriedControl;
  return (tried_ & all) == all;
}

void FloorSession::MarkTried(int what) {
  const bool before = Tried();
  tried_ |= what;
  // `tried` fires only on the call that first completes the mask, so a source reporting again
  // later raises nothing.
  if (!before && Tried() && tried) tried();
}

void FloorSession::Changed(int sections) {
  if (changed) changed(sections);
}

// The polls keep the console's cadence: the next one 3 s after the last has ended, so a server
// that is slow to answer is never asked twice at once.
void FloorSession::PollCti() {
  if (ctiPoll_->Busy()) return;
  ctiPoll_->Start(PollRequestFor(kCtiPollVariant, options_.ctiPort), [this](const ChanstatResult& result) {
    const std::time_t now = std::time(nullptr);
    if (result.outcome == ChanstatOutcome::kReply) health_.Succeeded(HealthSource::kCtiPoll, now);
    else health_.Failed(HealthSource::kCtiPoll, now);
    const auto log = [this](const std::string& line) { Log(kFloorWarning, line); };
    if (LogPollOutcome(kCtiPollVariant, result, log)) {
      ConsoleState& g = Globals();
      // The parse is handed the shown count and may change it. After every third parsed reply the
      // count is set back to the full kCtiChannels and the counter restarts: replies 1 and 2 leave
      // the parsed count, reply 3 resets it.
      ++g.CtiReplyCount;
      ChannelCounts counts;
      ParseChanstatBody(result.body, &g.CtiChannels, &counts, &g.CtiShownCount);
      if (g.CtiReplyCount >= 3) {
        g.CtiShownCount = kCtiChannels;
        g.CtiReplyCount = 0;
      }
      ctiCounts_ = counts;
      Changed(BoardModel::kCti);
    }
    MarkTried(kTriedCti);
    // Restarted whatever the outcome, so a failed poll is followed by the next one at the same
    // cadence.
    ctiTimer_.start(3010);
  });
}

void FloorSession::PollIvr() {
  if (ivrPoll_->Busy()) return;
  ivrPoll_->Start(PollRequestFor(kIvrPollVariant, options_.ivrPort), [this](const ChanstatResult& result) {
    const std::time_t now = std::time(nullptr);
    if (result.outcome == ChanstatOutcome::kReply) health_.Succeeded(HealthSource::kIvrPoll, now);
    else health_.Failed(HealthSource::kIvrPoll, now);
    const auto log = [this](const std::string& line) { Log(kFloorWarning, line); };
    if (LogPollOutcome(kIvrPollVariant, result, log)) {
      ConsoleState& g = Globals();
      ChannelCounts counts;
      ParseChanstatBody(result.body, &g.IvrChannels, &counts, &g.IvrShownCount);
      ivrCounts_ = counts;
      Changed(BoardModel::kIvr);
    }
    MarkTried(kTriedIvr);
    ivrTimer_.start(3033);
  });
}

void FloorSession::QueryStats() {
  dm_->SELECT_Tot_Call_log([this](const vdb::CallStats& stats) {
    // A good answer also triggers a pending directory read; the `directoryReading_` check keeps a
    // read already underway from being started twice.
    if (dm_->LastCode() == vdb::kStatsOk) {
      health_.Succeeded(HealthSource::kDatabase, std::time(nullptr));
      // The database answers again: a directory that could not be read is read now.
      if (!directoryLoaded_ && !directoryReading_) ReadDirectory();
    } else {
      health_.Failed(HealthSource::kDatabase, std::time(nullptr));
    }
    // The figures are taken from each answer, whatever code came with it, and the header section
    // is redrawn.
    calls_ = {true, stats.Total(), stats.Inbound(), stats.Outbound(), stats.Missed()};
    Changed(BoardModel::kHeader);
    MarkTried(kTriedStats);
    statsTimer_.start(options_.statsEveryMs);
  });
}

void FloorSession::ReadDirectory() {
  const ConsoleState& g = Globals();
  const vdb::DbSettings db = vdb::ConsoleDbSettings(g);
  const std::string company = g.CompanyId;
  // The worker lambda gets copies of the settings, company and function, so it never reads the
  // globals or `options_` from the other thread.
  DirectoryFn fn = options_.directory;
  directoryReading_ = true;
  // A retry still pending is cancelled, since this call is the read it would have started.
  directoryRetry_.stop();
  auto* watcher = new QFutureWatcher<DirectoryOutcome>(this);
  connect(watcher, &QFutureWatcher<DirectoryOutcome>::finished, this, [this, watcher] {
    const DirectoryOutcome out = watcher->result();
    watcher->deleteLater();
    directoryReading_ = false;
    const std::time_t now = std::time(nullptr);
    if (out.code == vdb::kDirectoryOk) health_.Succeeded(HealthSource::kDatabase, now);
    else health_.Failed(HealthSource::kDatabase, now);
    // After a connect error the table keeps its last agents; any other code loads the rows that
    // came back, even an empty list.
    if (out.code != vdb::kDirectoryConnectError) {
      std::vector<RAgentState> rows;
      rows.reserve(out.rows.size());
      for (const vdb::AgentRow& r : out.rows) {
        RAgentState a;
        a.AgentId = r.agentId;
        a.AgentName = r.agentName;
        a.GroupId = r.groupId;
        a.GroupName = r.groupName;
        a.Extension = r.extNo;
        rows.push_back(std::move(a));
      }
      agents_.Load(rows);
      Changed(BoardModel::kAgents);
    }
    if (out.code == vdb::kDirectoryOk) {
      directoryLoaded_ = true;
      // `directoryLogged_` is non-empty only after a failure was logged, so the success line is
      // written only on recovery and not on a first good read.
      if (!directoryLogged_.empty()) Log(kFloorInfo, Cp(U("상담원 목록을 읽었습니다 (%1명)").arg(agents_.AgentCount())));
      directoryLogged_.clear();
    } else {
      // The log gets the first failure and then one a minute; the read is tried again.
      const std::string text = Cp(out.code == vdb::kDirectoryConnectError ? U("DB 연결 ERROR......")
                                                                          : U("사용자 검색  ERROR......"));
      // A failure is logged when its text differs from the last one logged or 60 s have passed.
      // Example: connect errors at t, t+30 and t+61 are logged at t and t+61.
      if (text != directoryLogged_ || now - directoryLoggedAt_ >= 60) {
        directoryLogged_ = text;
        directoryLoggedAt_ = now;
        Fail(kFloorError, HealthSource::kDatabase, text);
      }
      directoryRetry_.start(options_.directoryRetryMs);
    }
    // The function was asked for at most kAgentTableSize rows; `rowsRead` can still be larger, and
    // then the warning names both counts.
    if (out.rowsRead > static_cast<size_t>(kAgentTableSize)) {
      Log(kFloorWarning, Cp(U("상담원 목록 %1명 중 %2명만 표시합니다 (최대 %2명)").arg(out.rowsRead).arg(kAgentTableSize)));
    }
    // Checked before MarkTried sets the bit, so only the first reading starts the control; later
    // retries and re-reads do not.
    const bool first = (tried_ & kTriedDirectory) == 0;
    MarkTried(kTriedDirectory);
    // The control logs in after the directory's first reading, as the console's agent window
    // does: its first monitoring round then finds the agents it names.
    if (first && options_.hostControl) StartControl();
  });
  watcher->setFuture(QtConcurrent::run([fn, db, company] {
    DirectoryOutcome out;
    out.code = fn(db, company, kAgentTableSize, &out.rows, &out.rowsRead);
    return out;
  }));
}

void FloorSession::StartControl() {
  const ConsoleState& g = Globals();
  // The callbacks below run on the GUI thread and capture `this`; the control is owned by
  // `control_` and goes with the session.
  control_ = std::make_unique<AgentControl>();
  control_->retryMs = options_.adminRetryMs;
  control_->createFailed = [this](const std::string& why) {
    health_.Down(HealthSource::kCtiSession, std::time(nullptr));
    Fail(kFloorError, HealthSource::kCtiSession,
         Cp(U("CTI 컨트롤을 만들 수 없어 상담원 모니터링 없이 실행합니다: ") + QString::fromStdString(why)));
    MarkTried(kTriedControl);
  };
  control_->adminLoginDone = [this](int r, const QByteArray& text) {
    const std::time_t now = std::time(nullptr);
    MarkTried(kTriedControl);
    // Only a result of 1 leaves the session's health as it was; every other result marks it down
    // until loginOk or a monitoring round brings it back.
    if (r != 1) health_.Down(HealthSource::kCtiSession, now);
    if (r >= 0) return;
    if (r == AgentControl::kConnectToServerFail) {
      // A zero `unreachableLogged_` means never logged. After that, the unreachable line is
      // repeated at most once a minute, whatever the retry period is.
      if (unreachableLogged_ != 0 && now - unreachableLogged_ < 60) return;
      unreachableLogged_ = now;
      Fail(kFloorError, HealthSource::kCtiSession,
           Cp(U("CTI 서버에 연결할 수 없습니다: %1:%2 (%3초마다 다시 시도합니다)")
                  .arg(FromCp949(Globals().ServerHost))
                  .arg(options_.controlPort)
                  .arg(options_.adminRetryMs / 1000)));
      return;
    }
    // An account that is already logged in gets its own message through LoginRefused, which says
    // it once.
    if (FromBytes(text).contains(U(kAlreadyLoggedIn))) {
      LoginRefused(text);
      return;
    }
    Fail(kFloorError, HealthSource::kCtiSession, Cp(U("1:") + FromBytes(text)));
  };
  control_->monitoringStarted = [this](int s, const QByteArray& text) {
    if (s < 0) Fail(kFloorError, HealthSource::kCtiSession, Cp(U("2:") + FromBytes(text)));
  };
  control_->loginOk = [this] {
    const std::time_t now = std::time(nullptr);
    health_.Succeeded(HealthSource::kCtiSession, now);
    lastRound_ = now;
    // After each login the session waits for a new monitoring round; `refusalSaid_` is cleared so
    // a later refusal is reported again.
    awaitingRound_ = true;
    refusalSaid_ = false;
    Log(kFloorInfo, Cp(U("... 로그인...OK")));
  };
  control_->loginFail = [this](int, const QByteArray& text) {
    health_.Down(HealthSource::kCtiSession, std::time(nullptr));
    if (FromBytes(text).contains(U(kAlreadyLoggedIn))) {
      LoginRefused(text);
      return;
    }
    Fail(kFloorError, HealthSource::kCtiSession, Cp(U("error:") + FromBytes(text)));
  };
  control_->monitoringData = [this](const std::vector<AgentMonitoringEvent>& events) {
    lastRound_ = std::time(nullptr);
    awaitingRound_ = false;
    health_.Succeeded(HealthSource::kCtiSession, lastRound_);
    bool rebuild = false;
    // Apply comes first in the `||` so that it runs for every event even after one has already
    // asked for a rebuild.
    for (const AgentMonitoringEvent& e : events) rebuild = agents_.Apply(e, &Globals()) || rebuild;
    Changed(rebuild ? BoardModel::kAgents | BoardModel::kHeader : BoardModel::kHeader);
  };
  ControlLogin login;
  login.serverIp = QByteArray::fromStdString(g.ServerHost);
  login.serverPort = options_.controlPort;
  login.agentId = QByteArray::fromStdString(g.LoginId);
  login.agentPassword = QByteArray::fromStdString(g.LoginPassword);
  control_->Start(options_.controlName, login);
}

// A second session of an account that is logged in elsewhere (a supervisor's console with the
// same account) is refused by the CTI server: the log says so with the account, since the fix
// is an administrator account of the service's own.
void FloorSession::LoginRefused(const QByteArray& text) {
  // The answer and the event of one refusal say it once.
  if (refusalSaid_) return;
  // Set before Fail, so the login answer and the later failure event of the same refusal give only
  // one message.
  refusalSaid_ = true;
  Fail(kFloorError, HealthSource::kCtiSession,
       Cp(U("CTI 서버가 관리자 계정 %1 의 로그인을 거절했습니다: %2 (이 계정이 다른 곳에 로그인되어 있습니다. "
            "서비스 전용 관리자 계정으로 로그인하십시오)")
              .arg(FromCp949(Globals().LoginId), FromBytes(text).trimmed())));
}

// Once a second: the trend's sample, the session's missed rounds, the alarms' onsets.
void FloorSession::Supervise() {
  const ConsoleState& g = Globals();
  const std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // The day key is year*10000 + month*100 + day in local time, one number per calendar day.
  trend_.Add({now, g.QueueCount, g.ReadyCount, g.LoginCount},
             (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
  // No rounds are counted until the first login sets `lastRound_`. Example: 7 s after the last
  // round gives (7-1)/3 = 2 missed; 3 s gives 0.
  if (lastRound_ != 0) {
    // A round is due every 3 s: one more than a second late counts as missed.
    health_.SetMissed(HealthSource::kCtiSession, static_cast<int>((now - lastRound_ - 1) / 3), now);
  }
  const bool queueAlarm = QueueAlarm(alarms_, g.QueueCount);
  // Only the change from off to on is logged; the flag is then kept so a continuing alarm stays
  // quiet.
  if (queueAlarm && !queueAlarm_) {
    Log(kFloorWarning, Cp(U("알람: %1건 시작 (대기고객 %2)").arg(1).arg(g.QueueCount)));
  }
  queueAlarm_ = queueAlarm;
  Changed(BoardModel::kHeader | BoardModel::kHealth | BoardModel::kTrend);
}

}  // namespace vantrik
