// The agent window's sources: the agent directory read from the database on a worker, the
// administrator's monitoring session on the control's thread, and what their answers and
// events do to the tiles, the counters and the session's health.
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLabel>
#include <ctime>

#include "db/console_db_settings.h"
#include "kavlon_client.h"
#include "monitoring/agent_control.h"
#include "settings/console_state.h"
#include "settings/text_cp949.h"
#include "ui/widgets/health_bar.h"
#include "ui/agent_window/frm_agent_state.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString FromBytes(const QByteArray& cp949) {
  return FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())));
}

struct DirectoryOutcome {
  int code = vdb::kDirectoryOk;
  std::vector<vdb::AgentRow> rows;
  size_t rowsRead = 0;
};

}  // namespace

void TfrmAgent_State::RoundArrived() {
  lastRound_ = std::time(nullptr);
  awaitingRound_ = false;
  if (options_.health != nullptr) options_.health->Succeeded(HealthSource::kCtiSession, lastRound_);
}

void TfrmAgent_State::CheckSession(std::time_t now) {
  HealthBoard* h = options_.health;
  if (h != nullptr && lastRound_ != 0) {
    // A round is due every 3 s, counted from the last round or from the login that starts
    // the rounds: one that is more than a second late counts as missed, so a login whose
    // monitoring never starts turns the session late like any silence.
    h->SetMissed(HealthSource::kCtiSession, static_cast<int>((now - lastRound_ - 1) / 3), now);
  }
  if (h != nullptr && h->Stale(HealthSource::kCtiSession) && lastRound_ != 0) {
    const SourceHealth& sh = h->Get(HealthSource::kCtiSession);
    staleBanner->setText(U("  %1 이후 상담원 상태를 받지 못했습니다. 아래 타일은 그 시각의 상태입니다.")
                             .arg(HealthTime(sh.lastGood != 0 ? sh.lastGood : sh.failingSince, now)));
    staleBanner->setVisible(true);
  } else if (awaitingRound_) {
    staleBanner->setText(logins_ > 1 ? U("  CTI 서버에 다시 로그인했습니다. 상담원 상태를 새로 받는 중입니다.")
                                     : U("  CTI 서버에 로그인했습니다. 상담원 상태를 받는 중입니다."));
    staleBanner->setVisible(true);
  } else {
    staleBanner->setVisible(false);
  }
}

void TfrmAgent_State::SELECT_CTI_Agent_Log(std::function<void()> done) {
  const ConsoleState& g = Globals();
  const vdb::DbSettings tzConnect = vdb::ConsoleDbSettings(g);
  const std::string company = g.CompanyId;
  DirectoryFn fn = options_.directory;
  directoryReading_ = true;
  directoryRetry_->stop();

  auto* watcher = new QFutureWatcher<DirectoryOutcome>(this);
  connect(watcher, &QFutureWatcher<DirectoryOutcome>::finished, this, [this, watcher, done] {
    const DirectoryOutcome out = watcher->result();
    watcher->deleteLater();
    directoryReading_ = false;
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
    if (options_.health != nullptr) {
      if (out.code == vdb::kDirectoryOk) options_.health->Succeeded(HealthSource::kDatabase, std::time(nullptr));
      else options_.health->Failed(HealthSource::kDatabase, std::time(nullptr));
    }
    if (out.code == vdb::kDirectoryConnectError) {
      DirectoryFailed(U("DB 연결 ERROR......"), U("상담원 목록을 읽지 못했습니다 (DB 연결 오류)"));
    } else {
      agents_.Load(rows);
      if (out.code != vdb::kDirectoryOk) {
        DirectoryFailed(U("사용자 검색  ERROR......"),
                        U("상담원 목록을 끝까지 읽지 못했습니다 (%1명만 표시)").arg(agents_.AgentCount()));
      } else {
        directoryLoaded_ = true;
        if (!directoryLogged_.isEmpty() && options_.log) {
          options_.log(ToCp949(U("상담원 목록을 읽었습니다 (%1명)").arg(agents_.AgentCount())));
        }
        directoryLogged_.clear();
        SetNotice(QString());
      }
      if (out.rowsRead > static_cast<size_t>(kAgentTableSize) && options_.log) {
        options_.log(ToCp949(U("상담원 목록 %1명 중 %2명만 표시합니다 (최대 %2명)")
                                 .arg(out.rowsRead)
                                 .arg(kAgentTableSize)));
      }
    }
    FillGroupFilter();
    if (done) done();
    if (options_.directoryRead) options_.directoryRead(out.code == vdb::kDirectoryOk);
  });
  watcher->setFuture(QtConcurrent::run([fn, tzConnect, company] {
    DirectoryOutcome out;
    try {
      out.code = fn(tzConnect, company, kAgentTableSize, &out.rows, &out.rowsRead);
    } catch (...) {
      out.code = vdb::kDirectoryQueryError;
    }
    return out;
  }));
}

// A database that is down at start comes up later: the read is tried again until it succeeds.
// The box takes each new failure's text; the log gets the first and then one a minute.
void TfrmAgent_State::DirectoryFailed(const QString& box, const QString& notice) {
  const std::time_t now = std::time(nullptr);
  const bool log = box != directoryLogged_ || now - directoryLoggedAt_ >= 60;
  if (log) {
    directoryLogged_ = box;
    directoryLoggedAt_ = now;
  }
  Message("db", box, log);
  SetNotice(notice + U(" · %1초마다 다시 읽습니다").arg(options_.directoryRetryMs / 1000));
  directoryRetry_->start(options_.directoryRetryMs);
}

void TfrmAgent_State::RetryDirectory() {
  if (directoryLoaded_ || directoryReading_ || !started_) return;
  SELECT_CTI_Agent_Log([this] { Init_Screen_Grid(); });
}

void TfrmAgent_State::ZEPA_MON_Init() {
  const ConsoleState& g = Globals();
  zepa_mon = std::make_unique<AgentControl>();
  zepa_mon->retryMs = options_.adminRetryMs;
  zepa_mon->createFailed = [this](const std::string& why) {
    const QString text = U("CTI 컨트롤을 만들 수 없어 상담원 모니터링 없이 실행합니다: ") +
                         QString::fromStdString(why);
    Message("control", text);
    if (options_.health != nullptr) options_.health->Down(HealthSource::kCtiSession, std::time(nullptr));
    SetNotice(U("CTI 컨트롤이 없어 상담원 상태를 받을 수 없습니다 (컨트롤 등록: regsvr Telvoq.so)"));
  };
  zepa_mon->adminLoginDone = [this](int r, const QByteArray& text) {
    const std::time_t now = std::time(nullptr);
    if (r != 1 && options_.health != nullptr) options_.health->Down(HealthSource::kCtiSession, now);
    if (r >= 0) return;
    // A server that is not up yet is tried again every 30 s: one box, its text kept current,
    // and a line in the operation log once a minute at most.
    bool log = true;
    if (r == AgentControl::kConnectToServerFail) {
      log = unreachableLogged_ == 0 || now - unreachableLogged_ >= 60;
      if (log) unreachableLogged_ = now;
      // The box keeps the control's words; the log says what was tried.
      if (log && options_.log) {
        options_.log(ToCp949(U("CTI 서버에 연결할 수 없습니다: %1:%2 (%3초마다 다시 시도합니다)")
                                 .arg(FromCp949(Globals().ServerHost))
                                 .arg(options_.ctiPort)
                                 .arg(options_.adminRetryMs / 1000)));
      }
    }
    Message("1:", U("1:") + FromBytes(text), log);
  };
  zepa_mon->monitoringStarted = [this](int s, const QByteArray& text) {
    if (s < 0) Message("2:", U("2:") + FromBytes(text));
  };
  zepa_mon->loginOk = [this] { zepa_mononLoginOk(); };
  zepa_mon->loginFail = [this](int code, const QByteArray& text) { zepa_mononLoginFail(code, text); };
  zepa_mon->monitoringData = [this](const std::vector<AgentMonitoringEvent>& events) {
    zepa_mononAgentMonitoringData(events);
  };
  ControlLogin login;
  login.serverIp = QByteArray::fromStdString(g.ServerHost);
  login.serverPort = options_.ctiPort;
  login.agentId = QByteArray::fromStdString(g.LoginId);
  login.agentPassword = QByteArray::fromStdString(g.LoginPassword);
  login.masterServerSystemId = 1;
  login.msiId = -1;
  zepa_mon->Start(options_.controlName, login);
}

// A login (the first or an automatic one after a reconnect) makes the session good again, but
// the tiles are not current until the next monitoring round has come.
void TfrmAgent_State::zepa_mononLoginOk() {
  const std::time_t now = std::time(nullptr);
  if (options_.health != nullptr) options_.health->Succeeded(HealthSource::kCtiSession, now);
  lastRound_ = now;
  awaitingRound_ = true;
  ++logins_;
  Message("ok", U("... 로그인...OK"));
}

void TfrmAgent_State::zepa_mononLoginFail(int, const QByteArray& text) {
  if (options_.health != nullptr) options_.health->Down(HealthSource::kCtiSession, std::time(nullptr));
  Message("error:", U("error:") + FromBytes(text));
}

// One round of the control's events: each applied in order, as the window has always done, and
// the grid built once at the end, which shows exactly what building it after each would.
void TfrmAgent_State::zepa_mononAgentMonitoringData(const std::vector<AgentMonitoringEvent>& events) {
  try {
    RoundArrived();
    bool rebuild = false;
    for (const AgentMonitoringEvent& e : events) rebuild = agents_.Apply(e, &Globals()) || rebuild;
    if (rebuild) Init_Screen_Grid();
  } catch (...) {
  }
}

}  // namespace vantrik
