// The session logic's log lines and small text helpers shared by its files.
#pragma once

#include <cstddef>
#include <string>

#include "liblog.h"

namespace ctilog {

// One line at the given level (LOG_ERROR, LOG_INFO, LOG_TRACE), through the global flags.
void Line(unsigned int uLevel, const char* lpFormat, ...) __attribute__((format(printf, 2, 3)));

// The entry line of a server command: the same line, stamped now, whose write waits for the
// command's next line (liblog::WriteLogHeld), so that a command's two lines reach the file in
// one write. It goes before any later line; if the server is slow to answer, it is written
// while the command waits.
void EntryLine(unsigned int uLevel, const char* lpFormat, ...) __attribute__((format(printf, 2, 3)));

// The same mask for every password, whatever its length: no log ever shows one.
inline constexpr char kPasswordMask[] = "****";

// A UTF-8 literal of this source as the CP949 text the system logs and returns.
std::string Cp949(const char* lpUtf8);

// Copies at most nCapacity - 1 bytes of lpSource (up to its NUL) and terminates: a fixed text
// field is cut, never overrun. A null source gives the empty text.
void CopyCut(char* lpDest, std::size_t nCapacity, const char* lpSource);

}  // namespace ctilog
