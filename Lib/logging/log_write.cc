// WriteLog and its two front doors: the path of one line from the caller to its outputs.
#include <cstring>

#include "liblog.h"
#include "log_internal.h"

namespace liblog {

namespace {

// Formats the line once and then sends it to the console, the client queue and the file according
// to uFlags. A null format, or a level that LevelLabel does not know, writes nothing at all.
void Write(const char* lpDirectory, unsigned int uFlags, const char* lpFormat, va_list args, bool bHold) {
  if (lpFormat == nullptr) return;
  if (lpDirectory == nullptr) lpDirectory = GetLogPath();
  const platform::LocalTime now = platform::LocalNow();  // one reading for stamp and file name

  const char* label = internal::LevelLabel(uFlags);
  if (label == nullptr) return;

  // The queue thread must be running before either kind of enqueue below.
  if (uFlags & (LOG_QUEUED | LOG_CLIENT)) internal::StartQueueThread();
  internal::QueueLine queued{0, uFlags, lpDirectory, &now};
  // Queued lines are formatted by EnqueueFormatted, and this call skips the console, client and
  // file steps.
  if (uFlags & LOG_QUEUED) {
    internal::EnqueueFormatted(queued, label, lpFormat, args);
    return;
  }

  char line[internal::kLineBuffer];
  int length = internal::FormatLine(line, uFlags, label, now, lpFormat, args);
  if (uFlags & LOG_CONSOLE) internal::WriteConsole(line, length);
  if (uFlags & LOG_CLIENT) {
    queued.kind = 1;
    internal::Enqueue(queued, line, length);
  }
  if (uFlags & LOG_FILE) {
    // Copying three bytes appends CR LF and a NUL terminator; length + 2 counts the CR LF but not
    // the NUL.
    memcpy(line + length, "\r\n", 3);
    // A held line keeps now.tm, so it lands in the file and keeps the stamp of this moment even if
    // it is written later. LOG_REOPEN always writes at once.
    if (bHold && !(uFlags & LOG_REOPEN))
      internal::HoldLine(lpDirectory, uFlags, line, length + 2, now.tm);
    else
      WriteLogFile(lpDirectory, uFlags, line, length + 2, now.tm);
  }
}

}  // namespace

void WriteLog(const char* lpDirectory, unsigned int uFlags, const char* lpFormat, va_list args) {
  Write(lpDirectory, uFlags, lpFormat, args, false);
}

void WriteLogHeld(const char* lpDirectory, unsigned int uFlags, const char* lpFormat, va_list args) {
  Write(lpDirectory, uFlags, lpFormat, args, true);
}

void Print(const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  // Print takes both the path and the flags from the current settings; PrintEx below overrides
  // only the flags.
  WriteLog(GetLogPath(), GetLogFlags(), lpFormat, args);
  va_end(args);
}

void PrintEx(unsigned int uFlags, const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  WriteLog(GetLogPath(), uFlags, lpFormat, args);
  va_end(args);
}

}  // namespace liblog
