#include "ui/main/operation_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QListWidget>
#include <cerrno>
#include <cstdio>

#include "clock.h"
#include "settings/log_text.h"
#include "settings/operation_log_dir.h"
#include "settings/text_cp949.h"

namespace vantrik {
namespace {

constexpr int kListLimit = 1000;

bool AppendLine(const std::string& file, const std::string& line) {
  int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && ok;
}

}  // namespace

std::string OperationLog::TodayFileName() {
  platform::LocalTime now = platform::LocalNow();
  char name[64];
  std::snprintf(name, sizeof name, "/Monitor_%04d_%02d_%02d.log", now.tm.tm_year + 1900,
                now.tm.tm_mon + 1, now.tm.tm_mday);
  return OperationLogDirectory() + name;
}

void OperationLog::ShowLogView(int level, const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(LogLock);
  try {
    const std::string file = TodayFileName();
    if (list_ != nullptr && list_->count() > kListLimit) list_->clear();
    platform::LocalTime now = platform::LocalNow();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[%02d:%02d:%02d.%03d] [%.2d] : ", now.tm.tm_hour,
                  now.tm.tm_min, now.tm.tm_sec, now.millis, level);
    // Whatever a peer sent stays inside this line: a CR or LF in it cannot forge another.
    const std::string line = prefix + EscapeControls(text);
    if (!AppendLine(file, line + "\r\n")) {
      char head[64];
      std::snprintf(head, sizeof head, "@@@@@@@@@@@@ ShowLogView Error [%.2d] : ", level);
      if (list_ != nullptr) list_->insertItem(0, FromCp949(head + EscapeControls(text)));
      return;
    }
    if (list_ != nullptr) list_->insertItem(0, FromCp949(line));
  } catch (...) {
    // A log line is never worth ending the console for.
  }
}

}  // namespace vantrik
