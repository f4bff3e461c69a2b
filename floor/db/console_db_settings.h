// The database connection as the manager's hand-over and the program's settings name it: the
// host, port, database and account of the process-wide console state. Every query of the
// console, the floor session and the service's check connects with these.
#pragma once

#include "db/call_stats.h"
#include "settings/console_state.h"

namespace vdb {

DbSettings ConsoleDbSettings(const vantrik::ConsoleState& g);

}  // namespace vdb
