// The console's operation log: one file a day, Log/Monitor_yyyy_mm_dd.log under the current
// directory, or in the user's state folder when there is no Log folder there
// (settings/operation_log_dir.h), each line "[hh:nn:ss.zzz] [ll] : text" with CR LF, CP949
// bytes. Every line also goes to the top of the (hidden) list of the main window. A file that
// cannot be written puts an error line in the list and nothing on disk.
#pragma once

#include <mutex>
#include <string>

class QListWidget;

namespace vantrik {

class OperationLog {
 public:
  explicit OperationLog(QListWidget* list) : list_(list) {}

  // `text` is CP949. Never throws.
  void ShowLogView(int level, const std::string& text);

  // "Log/Monitor_2024_03_07.log" for the current local date, or the same name in the state
  // folder.
  static std::string TodayFileName();

 private:
  std::recursive_mutex LogLock;
  QListWidget* list_;
};

}  // namespace vantrik
