// The log set-up every control performs when it is constructed: process-wide, the same values
// each time, so the last control constructed has set them.
#pragma once

#include <string>

namespace telvoq {

// LOG_FILE | LOG_NO_CLEANUP | LOG_TIME | LOG_TRACE: hourly files, time-stamped to the second,
// written synchronously, no clean-up thread.
inline constexpr unsigned int kControlLogFlags = 0x201022;
inline constexpr char kControlLogName[] = "Telvoq";

// <Windows directory>/Tirvex/Telvoq/LOG
std::string ControlLogDirectory();

// Applies the flags, the directory and the file stem to the module's log.
void SetUpControlLog();

}  // namespace telvoq
