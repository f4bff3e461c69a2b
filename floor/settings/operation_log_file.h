// The operation log's file and line: one file a day, Monitor_yyyy_mm_dd.log in the folder the
// program keeps it in, each line "[hh:nn:ss.zzz] [ll] : text" with CR LF, CP949 bytes. The
// console writes it under its Log folder (operation_log_dir.h), the service in its log
// directory. No widgets.
#pragma once

#include <string>

namespace vantrik {

// "<dir>/Monitor_2024_03_07.log" for the current local date.
std::string OperationLogFileIn(const std::string& dir);
// The line for `text` (CP949) as of now, without its CR LF; whatever the text holds stays in
// this one line (controls escaped).
std::string OperationLogLine(int level, const std::string& text);
// Appends `line` and CR LF to `file` (made 0644 when missing); false when that fails.
bool AppendOperationLine(const std::string& file, const std::string& line);

}  // namespace vantrik
