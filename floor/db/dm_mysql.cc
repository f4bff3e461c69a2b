/*
 * Drives the header statistics from the GUI thread. DataModuleCreate fills the process-wide state
 * from the registry and derives tzConnect from it. Each SELECT_Tot_Call_log then computes the
 * window, copies what the query needs and runs it on a worker. A watcher parented to the module
 * brings the outcome back to the GUI thread, where a failure shows its message and done gets the
 * counts.
 */
#include "db/dm_mysql.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

#include "clock.h"
#include "db/console_db_settings.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"

namespace vantrik {
namespace {

// Carries the code and the counts out of the worker together, since the watcher delivers one
// value.
struct QueryOutcome {
  int code = vdb::kStatsOk;
  vdb::CallStats stats;
};

}  // namespace

TdmMySql::TdmMySql(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dmMySql"));
  query = [](const vdb::DbSettings& s, const vdb::StatsWindow& w, const std::string& company,
             vdb::CallStats* out) { return vdb::SelectTotCallLog(s, w, company, out); };
  // The program hands in its message box; without one the text is not lost.
  showMessage = [](const QString& text) { std::fprintf(stderr, "vantrik: %s\n", text.toLocal8Bit().constData()); };
}

TdmMySql::~TdmMySql() = default;

void TdmMySql::DataModuleCreate() {
  ConsoleState& g = Globals();
  g.DbHost = RegReadString(kManagerKey, "CTI_SERVER_IP_ADDRESS");
  g.ServerHost = RegReadString(kManagerKey, "CTI_SERVER_IP_ADDRESS");
  g.CompanyId = RegReadString(kManagerKey, "Com_ID");
  // tzConnect is a snapshot; later changes to the global state reach queries only if this runs
  // again.
  tzConnect = vdb::ConsoleDbSettings(g);
}

void TdmMySql::SELECT_Tot_Call_log(DoneFn done) {
  // A call made while a query is in flight is dropped, and its done is never called.
  if (busy_) return;  // one query at a time
  busy_ = true;
  const platform::LocalTime now = platform::LocalNow();
  const vdb::StatsWindow window = vdb::ComputeStatsWindow(now.tm, Globals().WorkStartHour);
  // These copies are taken on the GUI thread, so the worker never reads the global state or
  // tzConnect while they may change.
  const vdb::DbSettings settings = tzConnect;
  const std::string company = Globals().CompanyId;
  QueryFn fn = query;

  auto* watcher = new QFutureWatcher<QueryOutcome>(this);
  connect(watcher, &QFutureWatcher<QueryOutcome>::finished, this, [this, watcher, done] {
    const QueryOutcome out = watcher->result();
    watcher->deleteLater();
    if (out.code == vdb::kStatsConnectError) {
      showMessage(QString::fromUtf8("DB 연결 ERROR......"));
    } else if (out.code != vdb::kStatsOk) {
      showMessage(QString::fromUtf8("사용자 검색  ERROR......"));
    }
    // Cleared before done runs, so done may start the next query and already sees this query's
    // LastCode.
    busy_ = false;
    lastCode_ = out.code;
    if (done) done(out.stats);
  });
  watcher->setFuture(QtConcurrent::run([fn, settings, window, company] {
    QueryOutcome out;
    try {
      out.code = fn(settings, window, company, &out.stats);
    } catch (...) {
      out.code = vdb::kStatsQueryError;
    }
    return out;
  }));
}

}  // namespace vantrik
