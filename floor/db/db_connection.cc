#include "db/db_connection.h"

#include <mysql.h>
#include <strings.h>

#include <mutex>

namespace vdb {

namespace {


// Drops what is left of a multi-result answer. False when the server reports an error in a
// later result (a procedure that fails after its first SELECT).
bool DrainResults(MYSQL* mysql) {
  for (;;) {
    int status = mysql_next_result(mysql);
    if (status < 0) return true;
    if (status > 0) return false;
    if (MYSQL_RES* rest = mysql_store_result(mysql)) mysql_free_result(rest);
    else if (mysql_field_count(mysql) != 0) return false;
  }
}

}  // namespace

// The client library's global set-up is not thread-safe; queries run on worker threads.
void InitClientLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

DbConnection::DbConnection() {
  InitClientLibrary();
  mysql_ = mysql_init(nullptr);
}

DbConnection::~DbConnection() {
  if (mysql_ != nullptr) mysql_close(mysql_);
}

bool DbConnection::Open(const DbSettings& settings) {
  if (mysql_ == nullptr || open_) return false;
  unsigned int protocol = MYSQL_PROTOCOL_TCP;
  unsigned int connectTimeout = settings.connectTimeoutSec > 0 ? settings.connectTimeoutSec : 5;
  unsigned int ioTimeout = settings.readTimeoutSec > 0 ? settings.readTimeoutSec : 10;
  mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "euckr");
  mysql_options(mysql_, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
  mysql_options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
  // The port is the settings' own; an option file must not redirect the console.
  if (settings.port <= 0 || settings.port > 65535) return false;
  const char* host = settings.host.empty() ? "127.0.0.1" : settings.host.c_str();
  open_ = mysql_real_connect(mysql_, host, settings.user.c_str(), settings.password.c_str(),
                             settings.database.c_str(), static_cast<unsigned int>(settings.port),
                             nullptr, CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS) != nullptr;
  return open_;
}

std::string DbConnection::Quote(std::string_view text) const {
  std::string out(text.size() * 2 + 3, '\0');
  out[0] = '\'';
  unsigned long n = mysql_real_escape_string(mysql_, out.data() + 1, text.data(),
                                             static_cast<unsigned long>(text.size()));
  out.resize(n + 1);
  out.push_back('\'');
  return out;
}

bool DbConnection::WalkFirstResult(const std::string& sql,
                                   const std::vector<std::string>& columns,
                                   const std::function<bool(const RowValues&)>& onRow) {
  if (!open_) return false;
  if (mysql_real_query(mysql_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    return false;
  }
  // A statement that answers with no result set at all (an OK packet first) has no rows to
  // walk; the following results are still drained.
  MYSQL_RES* res = mysql_store_result(mysql_);
  if (res == nullptr) {
    if (mysql_field_count(mysql_) != 0) return false;  // a result set that could not be read
    return DrainResults(mysql_);
  }

  bool ok = true;
  std::vector<int> index(columns.size(), -1);
  unsigned int fieldCount = mysql_num_fields(res);
  MYSQL_FIELD* fields = mysql_fetch_fields(res);
  for (size_t c = 0; c < columns.size(); ++c) {
    for (unsigned int f = 0; f < fieldCount; ++f) {
      if (strcasecmp(fields[f].name, columns[c].c_str()) == 0) {
        index[c] = static_cast<int>(f);
        break;
      }
    }
    if (index[c] < 0) ok = false;
  }

  RowValues values(columns.size(), nullptr);
  while (ok) {
    MYSQL_ROW row = mysql_fetch_row(res);
    if (row == nullptr) break;
    for (size_t c = 0; c < columns.size(); ++c) values[c] = row[index[c]];
    if (!onRow(values)) ok = false;
  }
  mysql_free_result(res);
  // Always drained, also after a failure: the rest of the answer is still on the wire.
  bool drained = DrainResults(mysql_);
  return ok && drained;
}

std::string DbConnection::LastError() const {
  if (mysql_ == nullptr) return "out of memory";
  return std::to_string(mysql_errno(mysql_)) + " " + mysql_error(mysql_);
}

}  // namespace vdb
