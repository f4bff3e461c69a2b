#include "instance_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using platform::InstanceLock;
using platform::InstanceLockResult;

constexpr uid_t kNobody = 65534;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/instance-lock-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    // Names of this run only, so that no real instance's lock in /tmp is touched.
    name_ = "instance-lock-test-" + std::to_string(getpid());
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    std::error_code ignored;
    for (uid_t uid : {geteuid(), kNobody}) std::filesystem::remove(TmpPath(uid), ignored);
  }
  // Where the lock of `uid` goes without a runtime directory.
  std::string TmpPath(uid_t uid) const {
    return "/tmp/" + name_ + "-" + std::to_string(uid) + ".lock";
  }
  std::string dir_;
  std::string name_;
};

// A second process is what the guard is for; flock is per open file, so a child that opens
// the file again competes like another instance would.
InstanceLockResult AcquireInChild(const std::string& name) {
  pid_t pid = fork();
  if (pid == 0) {
    InstanceLock lock;
    _exit(static_cast<int>(lock.Acquire(name.c_str())));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return static_cast<InstanceLockResult>(WEXITSTATUS(status));
}

TEST_F(InstanceLockTest, SecondInstanceIsRefusedUntilTheFirstLetsGo) {
  InstanceLock first;
  ASSERT_EQ(first.Acquire(name_.c_str()), InstanceLockResult::kAcquired);
  EXPECT_EQ(first.path(), dir_ + "/" + name_ + ".lock");
  EXPECT_EQ(AcquireInChild(name_), InstanceLockResult::kHeld);
  EXPECT_EQ(AcquireInChild(name_ + "-other"), InstanceLockResult::kAcquired);
  first.Release();
  EXPECT_EQ(AcquireInChild(name_), InstanceLockResult::kAcquired);
}

TEST_F(InstanceLockTest, WithoutARuntimeDirectoryTheLockInTmpIsTheUsersOwn) {
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "/nonexistent/dir"}) {
    SCOPED_TRACE(runtime == nullptr ? "unset" : runtime);
    if (runtime == nullptr) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(name_.c_str()), InstanceLockResult::kAcquired) << lock.error();
    EXPECT_EQ(lock.path(), TmpPath(geteuid()));
    struct stat st;
    ASSERT_EQ(lstat(lock.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(AcquireInChild(name_), InstanceLockResult::kHeld);
  }
  InstanceLock none;
  EXPECT_EQ(none.Acquire(""), InstanceLockResult::kUnavailable);
  EXPECT_EQ(none.Acquire(nullptr), InstanceLockResult::kUnavailable);
  EXPECT_FALSE(none.error().empty());
}

// In shared /tmp anyone can put something at the path first. Whatever it is, the guard takes
// it neither for a lock of its own nor for a running instance, and changes nothing through it.
TEST_F(InstanceLockTest, SomethingPlantedAtTheTmpPathIsUnavailableNotASecondInstance) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string path = TmpPath(geteuid());
  const std::string target = dir_ + "/target";
  struct Case {
    const char* name;
    std::function<bool()> plant;  // false: cannot be planted here, the case is skipped
    const char* says;
  };
  const Case cases[] = {
      {"a symbolic link to a missing file",
       [&] { return symlink(target.c_str(), path.c_str()) == 0; }, "a symbolic link"},
      {"a symbolic link to a file",
       [&] {
         std::ofstream(target) << "kept";
         return symlink(target.c_str(), path.c_str()) == 0;
       },
       "a symbolic link"},
      {"a directory", [&] { return mkdir(path.c_str(), 0700) == 0; }, "Is a directory"},
      {"a named pipe", [&] { return mkfifo(path.c_str(), 0600) == 0; }, "not a plain file"},
      {"a second name of another file",
       [&] {
         std::ofstream(target) << "kept";
         return link(target.c_str(), path.c_str()) == 0;
       },
       "has more than one name"},
      {"a file of another user",  // only root can give a file away
       [&] {
         std::ofstream(path) << "";
         return chown(path.c_str(), kNobody, kNobody) == 0;
       },
       "owned by another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::remove(target, ignored);
    if (!c.plant()) {
      std::printf("skipped: %s cannot be planted by this user\n", c.name);
      continue;
    }
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(name_.c_str()), InstanceLockResult::kUnavailable);
    EXPECT_EQ(lock.error(), path + ": " + c.says);
    if (std::filesystem::exists(target)) {
      std::ifstream in(target);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "kept");
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    }
    std::filesystem::remove_all(path, ignored);
  }
}

// Two users without a runtime directory: each gets a lock of their own, and each one's second
// instance is still found. The other user is nobody, which takes root to become.
TEST_F(InstanceLockTest, AnotherUserWithoutARuntimeDirectoryGetsALockOfTheirOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  unsetenv("XDG_RUNTIME_DIR");
  InstanceLock mine;
  ASSERT_EQ(mine.Acquire(name_.c_str()), InstanceLockResult::kAcquired) << mine.error();

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    InstanceLock theirs;
    const InstanceLockResult first = theirs.Acquire(name_.c_str());
    const InstanceLockResult second = AcquireInChild(name_);
    const std::string line = std::to_string(static_cast<int>(first)) + " " +
                             std::to_string(static_cast<int>(second)) + " " + theirs.path() +
                             " " + theirs.error();
    ssize_t n = write(report[1], line.data(), line.size());
    _exit(n == static_cast<ssize_t>(line.size()) ? 0 : 101);
  }
  close(report[1]);
  std::string line;
  char buf[512];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) line.append(buf, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // kAcquired (0) for the other user's first instance, kHeld (1) for its second.
  EXPECT_EQ(line, "0 1 " + TmpPath(kNobody) + " ");
  struct stat st;
  ASSERT_EQ(lstat(TmpPath(kNobody).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(AcquireInChild(name_), InstanceLockResult::kHeld) << "mine is still held";
}

}  // namespace
