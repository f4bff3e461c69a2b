#include "instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string ErrnoText(int err) {
  char buf[256];
  return std::string(strerror_r(err, buf, sizeof buf));
}

std::string LockPath(const char* name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir != nullptr && *dir != '\0' && access(dir, W_OK) == 0)
    return std::string(dir) + "/" + name + ".lock";
  // /tmp is shared: the user's id in the name keeps one user's file out of another's way.
  return std::string("/tmp/") + name + "-" + std::to_string(geteuid()) + ".lock";
}

// The file must be what this process made or would have made: a plain file of its own user
// with a single name. Anything else in its place was put there by someone else.
const char* Unfit(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "not a plain file";
  if (st.st_uid != geteuid()) return "owned by another user";
  if (st.st_nlink != 1) return "has more than one name";
  return nullptr;
}

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

InstanceLockResult InstanceLock::Acquire(const char* name) {
  Release();
  error_.clear();
  if (name == nullptr || *name == '\0') {
    path_.clear();
    error_ = "no lock name";
    return InstanceLockResult::kUnavailable;
  }
  path_ = LockPath(name);
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    error_ = path_ + ": " + (err == ELOOP ? std::string("a symbolic link") : ErrnoText(err));
    return InstanceLockResult::kUnavailable;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error_ = path_ + ": " + ErrnoText(errno);
    close(fd);
    return InstanceLockResult::kUnavailable;
  }
  if (const char* why = Unfit(st)) {
    error_ = path_ + ": " + why;
    close(fd);
    return InstanceLockResult::kUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return InstanceLockResult::kHeld;
    error_ = path_ + ": " + ErrnoText(err);
    return InstanceLockResult::kUnavailable;
  }
  fd_ = fd;
  return InstanceLockResult::kAcquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  close(fd_);  // closing drops the lock; the file stays for the next start
  fd_ = -1;
}

}  // namespace platform
