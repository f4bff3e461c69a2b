// TdmMySql, the statistics data module: the database connection settings taken from the
// registry at creation, and the query behind the four call counters of the main window.
//
// The query itself (vdb::SelectTotCallLog) blocks on the network, so it runs on a worker
// thread; its messages and the caller's continuation run on the GUI thread afterwards, in
// the order the statistics timer expects. The query function can be replaced for tests.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "db/call_stats.h"

namespace vantrik {

class TdmMySql : public QObject {
  Q_OBJECT
 public:
  using QueryFn = std::function<int(const vdb::DbSettings&, const vdb::StatsWindow&,
                                    const std::string& companyId, vdb::CallStats*)>;
  using MessageFn = std::function<void(const QString& text)>;
  using DoneFn = std::function<void(const vdb::CallStats&)>;

  explicit TdmMySql(QObject* parent = nullptr);
  ~TdmMySql() override;

  // Reads CTI_SERVER_IP_ADDRESS and Com_ID into the process-wide state; does not connect.
  void DataModuleCreate();

  // One query: computes the statistics window from the local time and WorkStartHour, runs
  // the query on a worker, shows "DB 연결 ERROR......" or "사용자 검색  ERROR......" when it
  // fails, then calls `done` with the counts (zeros, or what was read before the error).
  void SELECT_Tot_Call_log(DoneFn done);
  bool Busy() const { return busy_; }
  // The result of the last query that ended (vdb::kStatsOk and the failure codes).
  int LastCode() const { return lastCode_; }

  vdb::DbSettings tzConnect;  // the connection settings
  QueryFn query;              // vdb::SelectTotCallLog unless a test replaces it
  MessageFn showMessage;      // the program's message box (ShowAppMessage); stderr if unset

 private:
  bool busy_ = false;
  int lastCode_ = vdb::kStatsOk;
};

}  // namespace vantrik
