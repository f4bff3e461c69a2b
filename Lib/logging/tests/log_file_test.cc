// Files: whole lines under concurrency, directory creation, and the keep-open queued mode.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "liblog.h"
#include "log_internal.h"
#include "log_test_util.h"

namespace {

constexpr unsigned int kDirect = LOG_FILE | LOG_NO_CLEANUP | LOG_TIME_MSEC | LOG_TRACE;
constexpr unsigned int kDirectSeconds = LOG_FILE | LOG_NO_CLEANUP | LOG_TIME | LOG_TRACE;

// Points the log at dir/stem and the clock at 2020/05/06 07:08:09 (the caller removes the
// clock with SetClockForTesting(nullptr)).
void StartAtSevenOhEight(platform::FakeClock& clock, const std::string& dir, const char* stem) {
  liblog::SetLogPath(dir.c_str());
  liblog::SetLogName(stem);
  clock.SetLocal(2020, 5, 6, 7, 8, 9);
  platform::SetClockForTesting(&clock);
}

TEST(LogFileTest, ConcurrentWritersLeaveEveryLineWhole) {
  const std::string dir = logtest::MakeTempDir();
  liblog::SetLogPath(dir.c_str());
  liblog::SetLogName("race");
  constexpr int kThreads = 8, kLines = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        liblog::PrintEx(kDirect | LOG_FILE_DAILY, "thread %d line %06d %s", t, i,
                        "padding-padding-padding-padding-padding-padding-padding");
    });
  }
  for (std::thread& th : threads) th.join();

  std::string content;
  for (const std::string& name : logtest::ListDir(dir)) content += logtest::ReadFile(dir + "/" + name);
  std::vector<std::string> lines = logtest::SplitCrLf(content);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::map<int, int> next;  // each thread's lines arrive whole and in its own order
  for (const std::string& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(sscanf(line.c_str() + 30, "thread %d line %d", &t, &i), 2) << line;
    ASSERT_EQ(i, next[t]++) << line;
    ASSERT_EQ(line.substr(line.size() - 7), "padding") << line;
  }
}

TEST(LogFileTest, MissingDirectoryChainIsCreatedByTheFirstLine) {
  const std::string dir = logtest::MakeTempDir() + "/Tirvex/Telvoq/LOG";
  platform::FakeClock clock;
  clock.SetLocal(2011, 2, 14, 15, 0, 0);
  platform::SetClockForTesting(&clock);
  liblog::SetLogPath(dir.c_str());
  liblog::SetLogName("Telvoq");
  liblog::PrintEx(LOG_FILE | LOG_NO_CLEANUP | LOG_TIME | LOG_INFO, "first");
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(logtest::ReadFile(dir + "/Telvoq.20110214_15.Log"), "2011/02/14 15:00:00  INFO first\r\n");
}

TEST(LogFileTest, MakeLogDirectoryCreatesEachLevelAndReportsFailure) {
  const std::string base = logtest::MakeTempDir();
  EXPECT_EQ(liblog::MakeLogDirectory((base + "/a/b/c").c_str()), 1);
  struct stat st;
  EXPECT_EQ(stat((base + "/a/b/c").c_str(), &st), 0);
  EXPECT_EQ(liblog::MakeLogDirectory((base + "/a/b/c").c_str()), 1) << "existing is fine";
  EXPECT_EQ(liblog::MakeLogDirectory((base + "/a/b/c/").c_str()), 1);

  // A plain file in the way cannot become a directory.
  FILE* f = fopen((base + "/file").c_str(), "w");
  fclose(f);
  EXPECT_EQ(liblog::MakeLogDirectory((base + "/file/sub").c_str()), -1);
  EXPECT_EQ(liblog::MakeLogDirectory(nullptr), -1);
}

TEST(LogFileTest, UnwritableDirectoryLosesTheLineAndLaterLinesStillWork) {
  const std::string base = logtest::MakeTempDir();
  FILE* f = fopen((base + "/blocker").c_str(), "w");
  fclose(f);
  liblog::SetLogName("x");
  liblog::SetLogPath((base + "/blocker/sub").c_str());
  liblog::PrintEx(kDirect, "cannot be written");  // must not crash
  liblog::SetLogPath(base.c_str());
  liblog::PrintEx(kDirect | LOG_FILE_DAILY, "written");
  std::vector<std::string> files = logtest::ListDir(base);
  ASSERT_EQ(files.size(), 2u);
  std::string log = files[0] == "blocker" ? files[1] : files[0];
  EXPECT_NE(logtest::ReadFile(base + "/" + log).find("written\r\n"), std::string::npos);
}

// Direct lines keep their file open, yet find the file by its name again: whatever happened
// to the file, a line written kRecheckMs later lands at the name.
TEST(LogFileTest, DirectLinesFollowTheNameWhenTheFileIsMovedDeletedOrReplaced) {
  struct Case {
    const char* what;
    void (*between)(const std::string& file, const std::string& dir);
    const char* aside;  // what the first file holds afterwards, when it still exists
    const char* found;  // what the name led to before the second line
  };
  const Case cases[] = {
      {"moved",
       [](const std::string& f, const std::string& d) {
         ASSERT_EQ(rename(f.c_str(), (d + "/aside").c_str()), 0);
       },
       "2020/05/06 07:08:09 TRACE one\r\n", ""},
      {"deleted", [](const std::string& f, const std::string&) { ASSERT_EQ(unlink(f.c_str()), 0); },
       nullptr, ""},
      {"replaced",
       [](const std::string& f, const std::string& d) {
         FILE* other = fopen((d + "/other").c_str(), "w");
         fputs("kept\r\n", other);
         fclose(other);
         ASSERT_EQ(rename(f.c_str(), (d + "/aside").c_str()), 0);
         ASSERT_EQ(rename((d + "/other").c_str(), f.c_str()), 0);
       },
       "2020/05/06 07:08:09 TRACE one\r\n", "kept\r\n"},
      {"directory removed",
       [](const std::string& f, const std::string& d) {
         ASSERT_EQ(unlink(f.c_str()), 0);
         ASSERT_EQ(rmdir(d.c_str()), 0);
       },
       nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = logtest::MakeTempDir() + "/LOG";
    const std::string file = dir + "/moved.20200506_07.Log";
    platform::FakeClock clock;
    StartAtSevenOhEight(clock, dir, "moved");
    liblog::PrintEx(kDirectSeconds, "one");
    c.between(file, dir);
    clock.Advance(liblog::internal::kRecheckMs);
    liblog::PrintEx(kDirectSeconds, "two");
    platform::SetClockForTesting(nullptr);
    EXPECT_EQ(logtest::ReadFile(file), std::string(c.found) + "2020/05/06 07:08:09 TRACE two\r\n");
    if (c.aside != nullptr) {
      EXPECT_EQ(logtest::ReadFile(dir + "/aside"), c.aside);
    }
  }
}

// Until kRecheckMs have passed the held file is trusted: a line right after a move still goes
// to the moved file, the first one after that starts the file at the name.
TEST(LogFileTest, DirectLinesLookTheNameUpAgainAfterTheRecheckTime) {
  const std::string dir = logtest::MakeTempDir();
  platform::FakeClock clock;
  StartAtSevenOhEight(clock, dir, "soon");
  liblog::PrintEx(kDirectSeconds, "one");
  ASSERT_EQ(rename((dir + "/soon.20200506_07.Log").c_str(), (dir + "/aside").c_str()), 0);
  clock.Advance(liblog::internal::kRecheckMs - 1);
  liblog::PrintEx(kDirectSeconds, "two");
  clock.Advance(1);
  liblog::PrintEx(kDirectSeconds, "three");
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(logtest::ReadFile(dir + "/aside"),
            "2020/05/06 07:08:09 TRACE one\r\n2020/05/06 07:08:09 TRACE two\r\n");
  EXPECT_EQ(logtest::ReadFile(dir + "/soon.20200506_07.Log"),
            "2020/05/06 07:08:09 TRACE three\r\n");
}

// The hour in the name changes between lines: each hour's lines are in that hour's file, and
// going back to an earlier name appends to it.
TEST(LogFileTest, DirectLinesChangeFileWithTheHour) {
  const std::string dir = logtest::MakeTempDir();
  liblog::SetLogPath(dir.c_str());
  liblog::SetLogName("hourly");
  platform::FakeClock clock;
  platform::SetClockForTesting(&clock);
  const int hours[] = {7, 8, 7};
  for (int hour : hours) {
    clock.SetLocal(2020, 5, 6, hour, 59, 0);
    liblog::PrintEx(kDirectSeconds, "at %d", hour);
  }
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(logtest::ReadFile(dir + "/hourly.20200506_07.Log"),
            "2020/05/06 07:59:00 TRACE at 7\r\n2020/05/06 07:59:00 TRACE at 7\r\n");
  EXPECT_EQ(logtest::ReadFile(dir + "/hourly.20200506_08.Log"), "2020/05/06 08:59:00 TRACE at 8\r\n");
}

void Held(unsigned int uFlags, const char* lpFormat, ...) __attribute__((format(printf, 2, 3)));
void Held(unsigned int uFlags, const char* lpFormat, ...) {
  va_list args;
  va_start(args, lpFormat);
  liblog::WriteLogHeld(liblog::GetLogPath(), uFlags, lpFormat, args);
  va_end(args);
}

// A held line keeps the stamp and the file of the moment it was written, and reaches its file
// at FlushHeldLine or just before the next line, whichever comes first: the file then holds
// exactly what it would have held had the line been written at once.
TEST(LogFileTest, AHeldLineIsWrittenAheadOfTheNextLineOrWhenFlushed) {
  const std::string dir = logtest::MakeTempDir();
  platform::FakeClock clock;
  StartAtSevenOhEight(clock, dir, "held");
  const std::string name = dir + "/held.20200506_07.Log";
  Held(kDirectSeconds, "CCTILogic::Offhook");
  EXPECT_TRUE(logtest::ListDir(dir).empty()) << "held, not yet written";
  clock.SetLocal(2020, 5, 6, 7, 8, 10);
  liblog::PrintEx(kDirectSeconds, "CCTILogic::Offhook::CTI_OFFHOOK_RESULT_SUCCESS");
  EXPECT_EQ(logtest::ReadFile(name),
            "2020/05/06 07:08:09 TRACE CCTILogic::Offhook\r\n"
            "2020/05/06 07:08:10 TRACE CCTILogic::Offhook::CTI_OFFHOOK_RESULT_SUCCESS\r\n");

  Held(kDirectSeconds, "CCTILogic::Hold");
  liblog::FlushHeldLine();
  const std::string flushed = logtest::ReadFile(name);
  EXPECT_EQ(flushed.substr(flushed.rfind("2020")), "2020/05/06 07:08:10 TRACE CCTILogic::Hold\r\n");
  liblog::FlushHeldLine();  // nothing held: nothing written twice
  EXPECT_EQ(logtest::ReadFile(name), flushed);

  // Held at 07:59:59, flushed at 08:00:00: the line stays in the hour it was written.
  clock.SetLocal(2020, 5, 6, 7, 59, 59);
  Held(kDirectSeconds, "last of seven");
  clock.SetLocal(2020, 5, 6, 8, 0, 0);
  Held(kDirectSeconds, "first of eight");  // holding another writes the first
  liblog::PrintEx(kDirectSeconds | LOG_REOPEN, "reopened");
  platform::SetClockForTesting(nullptr);
  const std::string seven = logtest::ReadFile(name);
  EXPECT_EQ(seven.substr(seven.rfind("2020")), "2020/05/06 07:59:59 TRACE last of seven\r\n");
  EXPECT_EQ(logtest::ReadFile(dir + "/held.20200506_08.Log"),
            "2020/05/06 08:00:00 TRACE first of eight\r\n2020/05/06 08:00:00 TRACE reopened\r\n");
}

// A child process forked while a line is held does not write it: the line is its parent's.
TEST(LogFileTest, AChildProcessLeavesTheHeldLineToItsParent) {
  const std::string dir = logtest::MakeTempDir();
  platform::FakeClock clock;
  StartAtSevenOhEight(clock, dir, "fork");
  Held(kDirectSeconds, "held by the parent");
  pid_t child = fork();
  if (child == 0) {
    liblog::FlushHeldLine();
    exit(0);  // static destructors run: nothing held is written
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(logtest::ListDir(dir).empty());
  liblog::FlushHeldLine();
  platform::SetClockForTesting(nullptr);
  EXPECT_EQ(logtest::ReadFile(dir + "/fork.20200506_07.Log"), "2020/05/06 07:08:09 TRACE held by the parent\r\n");
}

}  // namespace
