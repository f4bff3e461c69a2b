// Appending lines to log files, and creating the log directory.
//
// Every file is opened with O_APPEND and each line goes out in one write(), so lines of
// concurrent threads and processes land whole and never overwrite one another.
//
// Direct lines go to the file at their name, so a log file may be moved, deleted or replaced
// while the program runs and later lines start a new one. Opening the file for every line (or
// even a stat of its name) costs more than the line's write, which a program logging each
// command to its server feels; so the last file stays open, and its name is looked up again
// (a stat, compared by device and inode) when the name changes or kRecheckMs have passed since
// the last look. A file moved or deleted is thus followed within kRecheckMs; until then lines
// go to the file held. While a file is held its inode cannot be reused, so a match is never a
// different file.
//
// A direct line may also be held back by its writer (WriteLogHeld): its bytes wait in one slot
// and are written just before the next line reaches any file (in the same write() when both
// go to the same file), or by FlushHeldLine, so the order of the lines in a file is the order
// in which they were written.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>

#include "liblog.h"
#include "log_internal.h"

namespace liblog {
namespace internal {
namespace {

int OpenForAppend(const char* name, const char* directory) {
  int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  MakeLogDirectory(directory);
  return open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

bool WriteAll(int fd, const char* bytes, int length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<int>(n);
  }
  return true;
}

// The queue thread's file, kept open between queued lines. Only that thread touches it.
int g_kept_fd = -1;
char g_kept_name[kFileNameBuffer] = "";

int KeptFile(const char* name, const char* directory) {
  if (g_kept_fd >= 0 && strcmp(name, g_kept_name) == 0) return g_kept_fd;
  if (g_kept_fd >= 0) close(g_kept_fd);
  snprintf(g_kept_name, sizeof g_kept_name, "%s", name);
  g_kept_fd = OpenForAppend(name, directory);
  return g_kept_fd;
}

// The direct lines' file. The lock covers the check and the write, so no thread writes to a
// descriptor another thread is closing.
std::mutex g_direct_mutex;
int g_direct_fd = -1;
char g_direct_name[kFileNameBuffer] = "";
dev_t g_direct_dev = 0;
ino_t g_direct_ino = 0;
std::uint64_t g_direct_checked_ms = 0;  // tick of the last look at the name

bool StillHeld(const char* name) {
  if (g_direct_fd < 0 || strcmp(name, g_direct_name) != 0) return false;
  const std::uint64_t now = platform::TickMs();
  // A tick behind the last look (a test clock swapped in or out) counts as time passed.
  if (now >= g_direct_checked_ms && now - g_direct_checked_ms < kRecheckMs) return true;
  struct stat st;
  if (stat(name, &st) != 0 || st.st_dev != g_direct_dev || st.st_ino != g_direct_ino) return false;
  g_direct_checked_ms = now;
  return true;
}

int DirectFile(const char* name, const char* directory) {
  if (StillHeld(name)) return g_direct_fd;
  if (g_direct_fd >= 0) close(g_direct_fd);
  g_direct_fd = OpenForAppend(name, directory);
  struct stat st;
  if (g_direct_fd >= 0 && fstat(g_direct_fd, &st) != 0) {
    close(g_direct_fd);
    g_direct_fd = -1;
  }
  if (g_direct_fd < 0) return -1;
  snprintf(g_direct_name, sizeof g_direct_name, "%s", name);
  g_direct_dev = st.st_dev;
  g_direct_ino = st.st_ino;
  g_direct_checked_ms = platform::TickMs();
  return g_direct_fd;
}

bool WriteDirectLocked(const char* name, const char* directory, const char* bytes, int length) {
  int fd = DirectFile(name, directory);
  return fd >= 0 && WriteAll(fd, bytes, length);
}

// The held line, guarded by g_direct_mutex like the direct file it goes to.
struct HeldLine {
  bool held = false;
  unsigned int flags = 0;
  int length = 0;
  char name[kFileNameBuffer];
  char directory[kFileNameBuffer];
  char bytes[kLineBuffer];
};
HeldLine g_held;

// Returns whether a line was written that may start the clean-up thread.
bool WriteHeldLocked() {
  if (!g_held.held) return false;
  g_held.held = false;
  return WriteDirectLocked(g_held.name, g_held.directory, g_held.bytes, g_held.length) &&
         !(g_held.flags & LOG_NO_CLEANUP);
}

bool WriteDirect(const char* name, const char* directory, const char* bytes, int length) {
  bool cleanup = false;
  bool written = false;
  {
    std::lock_guard<std::mutex> lock(g_direct_mutex);
    if (g_held.held && strcmp(g_held.name, name) == 0) {
      // The held line and this one go to the same file: one write carries both, in order.
      char both[2 * kLineBuffer];
      memcpy(both, g_held.bytes, static_cast<size_t>(g_held.length));
      memcpy(both + g_held.length, bytes, static_cast<size_t>(length));
      g_held.held = false;
      written = WriteDirectLocked(name, directory, both, g_held.length + length);
      cleanup = written && !(g_held.flags & LOG_NO_CLEANUP);
    } else {
      cleanup = WriteHeldLocked();
      written = WriteDirectLocked(name, directory, bytes, length);
    }
  }
  if (cleanup) StartCleanupThread();
  return written;
}

// A line held when the program ends is still written; a child process forked meanwhile leaves
// it to its parent.
struct HeldLineKeeper {
  HeldLineKeeper() {
    pthread_atfork(nullptr, nullptr, [] { g_held.held = false; });
  }
  ~HeldLineKeeper() { FlushHeldLine(); }
} g_held_line_keeper;

}  // namespace

void HoldLine(const char* directory, unsigned int flags, const char* bytes, int length, const struct tm& tm) {
  bool cleanup = false;
  {
    std::lock_guard<std::mutex> lock(g_direct_mutex);
    cleanup = WriteHeldLocked();
    ComposeFileName(g_held.name, sizeof g_held.name, directory, flags, tm);
    const size_t directory_length = strnlen(directory, sizeof g_held.directory - 1);
    memcpy(g_held.directory, directory, directory_length);
    g_held.directory[directory_length] = '\0';
    memcpy(g_held.bytes, bytes, static_cast<size_t>(length));
    g_held.length = length;
    g_held.flags = flags;
    g_held.held = true;
  }
  if (cleanup) StartCleanupThread();
}

}  // namespace internal

void FlushHeldLine() {
  bool cleanup = false;
  {
    std::lock_guard<std::mutex> lock(internal::g_direct_mutex);
    cleanup = internal::WriteHeldLocked();
  }
  if (cleanup) internal::StartCleanupThread();
}

void WriteLogFile(const char* directory, unsigned int flags, const char* bytes, int length,
                  const struct tm& tm) {
  using namespace internal;
  char name[kFileNameBuffer];
  ComposeFileName(name, sizeof name, directory, flags, tm);

  bool written;
  if (flags & LOG_REOPEN) {
    FlushHeldLine();
    int fd = OpenForAppend(name, directory);
    if (fd < 0) return;
    written = WriteAll(fd, bytes, length);
    close(fd);
  } else if (!(flags & LOG_QUEUED)) {
    written = WriteDirect(name, directory, bytes, length);
  } else {
    FlushHeldLine();
    int fd = KeptFile(name, directory);
    if (fd < 0) return;
    written = WriteAll(fd, bytes, length);
  }
  if (written && !(flags & LOG_NO_CLEANUP)) StartCleanupThread();
}

namespace {

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `path` unless it is already a directory. Another thread or process creating it at
// the same moment is success, not failure.
bool EnsureDirectory(const char* path) {
  if (*path == '\0' || IsDirectory(path)) return true;
  if (mkdir(path, 0777) == 0) return true;
  return errno == EEXIST && IsDirectory(path);
}

}  // namespace

int MakeLogDirectory(const char* lpDirectory) {
  if (lpDirectory == nullptr) return -1;
  char path[internal::kFileNameBuffer];
  size_t length = strnlen(lpDirectory, sizeof path - 1);
  memcpy(path, lpDirectory, length);
  path[length] = '\0';
  for (size_t i = 1; i < length; ++i) {
    if (path[i] != '/') continue;
    path[i] = '\0';
    bool ok = EnsureDirectory(path);
    path[i] = '/';
    if (!ok) return -1;
  }
  return EnsureDirectory(path) ? 1 : -1;
}

}  // namespace liblog
