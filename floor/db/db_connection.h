// One short-lived connection to the CTI system's database, as both console queries use it:
// character set euckr, multi-statements and multi-results, TCP even for "localhost", and
// time-outs of a few seconds so that a dead server never holds a caller for the system's
// two-minute connect time-out.
//
// Internal to the vantrik_db library. The connection is closed by the destructor; the
// escaping and the result walk live here so that every statement is built and read alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/call_stats.h"

struct st_mysql;

namespace vdb {

// Sets the client library up, once per process (every connection asks too). A program calls
// it on its main thread before any worker connects: the set-up brings up the TLS library,
// whose per-thread state then belongs to the main thread and goes with the library's clean-up
// at exit, rather than to a pool thread that may still live when the process ends.
void InitClientLibrary();

// The named columns of one result row, in the order they were asked for; a missing value
// (SQL NULL) is nullptr.
using RowValues = std::vector<const char*>;

class DbConnection {
 public:
  DbConnection();
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // False when the server cannot be reached or refuses the login.
  bool Open(const DbSettings& settings);

  // `text` as a quoted SQL string literal, escaped for the connection's character set.
  std::string Quote(std::string_view text) const;

  // Runs `sql` and hands every row of its first result set to `onRow` with the values of
  // `columns` (found by name, case-insensitively); later result sets are read and dropped so
  // that the connection stays usable. False on a server error, on a missing column, or when
  // `onRow` returns false; rows handed over before the failure stay handed over.
  bool WalkFirstResult(const std::string& sql, const std::vector<std::string>& columns,
                       const std::function<bool(const RowValues&)>& onRow);

  // The client library's text of the last failure, for log lines.
  std::string LastError() const;

 private:
  st_mysql* mysql_ = nullptr;
  bool open_ = false;
};

}  // namespace vdb
