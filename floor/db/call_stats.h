// The console's call statistics: the database connection settings, the statistics window
// and the one query behind the four call counters of the main window header.
//
// Plain C++ over MariaDB Connector/C, no Qt: the console's data module (TdmMySql) runs
// SelectTotCallLog on a worker thread and shows the message boxes on the GUI thread by the
// returned code. Every text is CP949 bytes, as the database (character set euckr) keeps them.
#pragma once

#include <ctime>
#include <string>

namespace vdb {

struct DbSettings {
  std::string host;                         // CTI_SERVER_IP_ADDRESS from the registry
  int port = 53308;
  std::string database = "kq20";
  std::string user = "kq20_adm";
  std::string password = "?kp7w2%_vault?%&";
  int connectTimeoutSec = 5;                // never the system's two-minute connect time-out
  int readTimeoutSec = 10;                  // a server that stops answering mid-query
};

// The nine counts of one query: r[k-1] is the count of call type "1" with call result "k"
// (k = 1..8), other the sum over every other call type.
struct CallStats {
  int r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int other = 0;
  int Total() const;       // R1..R8 + Other
  int Inbound() const;     // R1 + R4
  int Missed() const;      // R2 + R3 + R5 + R6 + R7 + R8
  int Outbound() const;    // Other
};

// "YYYY-MM-DD HH:00:00" .. "YYYY-MM-DD 23:59:59" (or .. 07:59:59 before eight in the morning).
struct StatsWindow {
  std::string start;
  std::string end;
};
StatsWindow ComputeStatsWindow(const std::tm& now, int workStartHour);

enum StatsResult {
  kStatsOk = 0,
  kStatsConnectError = 1,  // "DB 연결 ERROR......": counts stay 0
  kStatsQueryError = 2,    // "사용자 검색  ERROR......": counts keep what was read so far
};

// Opens a connection, calls the statistics procedure with the window and the company ID as
// bound (or escaped) parameters, reads the rows into *out, closes. *out is zeroed first.
int SelectTotCallLog(const DbSettings& settings, const StatsWindow& window,
                     const std::string& companyId, CallStats* out);

}  // namespace vdb
