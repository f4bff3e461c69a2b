/*
 * Builds the daily file name and each line's time prefix from the platform local clock. Each
 * append does one open, a write loop and a close, and O_APPEND puts every write at the current end
 * of the file.
 */
#include "settings/operation_log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "clock.h"
#include "settings/log_text.h"

namespace vantrik {

std::string OperationLogFileIn(const std::string& dir) {
  platform::LocalTime now = platform::LocalNow();
  char name[64];
  std::snprintf(name, sizeof name, "/Monitor_%04d_%02d_%02d.log", now.tm.tm_year + 1900,
                now.tm.tm_mon + 1, now.tm.tm_mday);
  return dir + name;
}

std::string OperationLogLine(int level, const std::string& text) {
  platform::LocalTime now = platform::LocalNow();
  char prefix[64];
  // "%.2d" pads the level to two digits, so level 3 prints as "[03]".
  std::snprintf(prefix, sizeof prefix, "[%02d:%02d:%02d.%03d] [%.2d] : ", now.tm.tm_hour,
                now.tm.tm_min, now.tm.tm_sec, now.millis, level);
  // Whatever a peer sent stays inside this line: a CR or LF in it cannot forge another.
  return prefix + EscapeControls(text);
}

bool AppendOperationLine(const std::string& file, const std::string& line) {
  const std::string bytes = line + "\r\n";
  int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked, and the loop resumes after them. EINTR retries, while 0
  // or any other error ends the loop as a failure.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The close result counts too, since a write failure may only show there.
  return close(fd) == 0 && ok;
}

}  // namespace vantrik
