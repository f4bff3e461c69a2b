// Single-instance guard: an exclusive lock on a file named after the program, held for as long
// as the owning object lives. The system drops the lock when the process dies, so a crashed
// instance never blocks the next start.
//
// The file lives in $XDG_RUNTIME_DIR, the user's own directory. Without one (a start outside
// a desktop session, from cron or su) it is /tmp/NAME-UID.lock: one per user, so two users
// never compete for one file, and taken only when it is a plain file of the user's own with
// no other name, never through a symbolic link another user could have planted.
#pragma once

#include <string>

namespace platform {

enum class InstanceLockResult {
  kAcquired,     // this process holds the lock now
  kHeld,         // another process of this user holds it: a second instance
  kUnavailable,  // the lock file cannot be made, opened or locked; error() says why
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock called `name` (a null or empty name is kUnavailable).
  InstanceLockResult Acquire(const char* name);
  void Release();
  // The lock file tried by the last Acquire.
  const std::string& path() const { return path_; }
  // For kUnavailable: the path and what is wrong with it, in the system's words.
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

}  // namespace platform
