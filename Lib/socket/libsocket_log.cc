// The one door of every line this library writes.
#include <cstdio>
#include <cstring>

#include "liblog.h"
#include "libsocket.h"

void libsocket_log(unsigned int uFlags, const char* lpFormat, ...) {
  if ((uFlags & LOG_LEVELS) == 0 || lpFormat == nullptr) return;
  char message[512];
  va_list args;
  va_start(args, lpFormat);
  vsnprintf(message, sizeof message, lpFormat, args);  // cuts, never overruns
  va_end(args);
  // "[LIBSOCKET] " in front, the whole cut to 511 characters.
  static constexpr char kPrefix[] = "[LIBSOCKET] ";
  char line[512];
  memcpy(line, kPrefix, sizeof kPrefix - 1);
  size_t n = strnlen(message, sizeof line - sizeof kPrefix);
  memcpy(line + sizeof kPrefix - 1, message, n);
  line[sizeof kPrefix - 1 + n] = '\0';
  // Written as literal text: a '%' in a host name or service must not be read as a format.
  liblog::PrintEx(uFlags, "%s", line);
}
