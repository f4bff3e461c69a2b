/*
 * Writes each line, under a recursive lock, to the day's file and then to the top of the list; a
 * failed write shows an error line instead.
 */
#include "ui/main/operation_log.h"

#include <QListWidget>
#include <cstdio>

#include "settings/log_text.h"
#include "settings/operation_log_dir.h"
#include "settings/operation_log_file.h"
#include "settings/text_cp949.h"

namespace vantrik {
namespace {

constexpr int kListLimit = 1000;

}  // namespace

std::string OperationLog::TodayFileName() { return OperationLogFileIn(OperationLogDirectory()); }

void OperationLog::ShowLogView(int level, const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(LogLock);
  try {
    const std::string file = TodayFileName();
    // The list is emptied, not trimmed, once it holds over 1000 items, before the new line goes
    // in.
    if (list_ != nullptr && list_->count() > kListLimit) list_->clear();
    const std::string line = OperationLogLine(level, text);
    if (!AppendOperationLine(file, line)) {
      char head[64];
      // Level 1 appears as [01].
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
