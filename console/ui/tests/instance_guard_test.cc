// What the console does with its single-instance lock at start: run, end after the "already
// running" box, or warn that it runs unguarded, each in a runtime directory of the test's own.
#include "ui/dialogs/instance_guard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantrik {
namespace {

struct Box {
  QString text;
  QString caption;
};

TEST(InstanceGuardTest, RunsEndsOrWarnsAsTheLockAnswers) {
  char pattern[] = "/tmp/vantrik-guard-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  const std::string path = dir + "/Vantrik.lock";

  platform::InstanceLock other;  // another instance; flock counts each open on its own
  struct Case {
    const char* name;
    std::function<void()> before;
    bool runs;
    std::vector<const char*> box;  // text pieces (UTF-8) then the caption; empty: no box
    const char* stderrHas;          // nullptr: nothing on standard error
  };
  const Case cases[] = {
      {"free", [] {}, true, {}, nullptr},
      {"held by another instance",
       [&] { ASSERT_EQ(other.Acquire("Vantrik"), platform::InstanceLockResult::kAcquired); },
       false, {"프로그램이 이미 실행중입니다!", "실행 오류"}, nullptr},
      {"cannot be made",
       [&] {
         other.Release();
         std::filesystem::remove(path);
         ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), path.c_str()), 0);
       },
       true,
       {"중복 실행 검사에 쓰는 잠금 파일을 만들 수 없습니다.\n\n", ": a symbolic link",
        "\n\n중복 실행 검사 없이 프로그램을 계속 실행합니다.", "실행 경고"},
       "running without it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    std::vector<Box> boxes;
    platform::InstanceLock guard;
    testing::internal::CaptureStderr();
    const bool runs = TakeInstanceGuard(&guard, [&](const QString& text, const QString& caption) {
      boxes.push_back({text, caption});
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(runs, c.runs);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, QString::fromUtf8(c.box.back()));
      for (std::size_t i = 0; i + 1 < c.box.size(); ++i) {
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.box[i])))
            << boxes[0].text.toStdString();
      }
      if (c.box.size() == 2) {
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.box[0]));
      }
    }
    if (c.stderrHas == nullptr) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(path), std::string::npos) << err;
      EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere")) << "nothing made through the link";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantrik
