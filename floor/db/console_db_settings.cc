/*
 * Copies the console state's host, port, database and account into DbSettings; both time-outs keep
 * their defaults.
 */
#include "db/console_db_settings.h"

namespace vdb {

DbSettings ConsoleDbSettings(const vantrik::ConsoleState& g) {
  DbSettings db;
  db.host = g.DbHost;
  db.port = g.DbPort;
  db.database = g.DbName;
  db.user = g.DbUser;
  db.password = g.DbPassword;
  return db;
}

}  // namespace vdb
