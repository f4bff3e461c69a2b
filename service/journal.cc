/*
 * Formats each log line with a syslog priority prefix and writes it to standard error, continuing
 * after partial writes.
 */
#include "journal.h"

#include <unistd.h>

#include <cerrno>

namespace vantrik {

std::string JournalLine(int priority, const std::string& utf8) {
  // Priorities outside 0 to 7 become 6: priority 9 gives "<6>".
  std::string line = "<" + std::to_string(priority < 0 || priority > 7 ? 6 : priority) + ">";
  line.reserve(line.size() + utf8.size() + 1);
  // Replacing a newline with '?' keeps one event on one journal line.
  for (const char c : utf8) line += (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F ? '?' : c;
  line += '\n';
  return line;
}

void Journal(int priority, const std::string& utf8) {
  const std::string line = JournalLine(priority, utf8);
  std::size_t done = 0;
  while (done < line.size()) {
    // A short write is followed by another from where it stopped.
    const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody reads the log: the service runs on
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace vantrik
