// Log lines and text helpers of the session logic.
#include "cti_log.h"

#include <cstdarg>
#include <cstring>

#include "codepage.h"

namespace ctilog {

void Line(unsigned int uLevel, const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  // The global flags are ORed with the line's level, and the argument list is handed on as a
  // va_list.
  liblog::WriteLog(liblog::GetLogPath(), liblog::GetLogFlags() | uLevel, lpFormat, args);
  va_end(args);
}

void EntryLine(unsigned int uLevel, const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  // Same as Line, but through liblog::WriteLogHeld.
  liblog::WriteLogHeld(liblog::GetLogPath(), liblog::GetLogFlags() | uLevel, lpFormat, args);
  va_end(args);
}

std::string Cp949(const char* lpUtf8) {
  std::string strOut;
  platform::Utf8ToCp949(lpUtf8, &strOut);
  return strOut;
}

void CopyCut(char* lpDest, std::size_t nCapacity, const char* lpSource) {
  // With zero capacity nothing is written, not even a terminator.
  if (nCapacity == 0) return;
  // strnlen stops at capacity - 1: with capacity 128 and a 200-byte source, 127 bytes are copied
  // and the NUL goes at index 127.
  std::size_t nLength = lpSource != nullptr ? strnlen(lpSource, nCapacity - 1) : 0;
  if (nLength > 0) std::memcpy(lpDest, lpSource, nLength);
  lpDest[nLength] = '\0';
}

}  // namespace ctilog
