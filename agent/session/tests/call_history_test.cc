// The call history file: what goes in comes back after a reopen, old calls go, and a file
// that is damaged, locked or of a newer schema is refused with its reason and left alone.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "session/call_history.h"

namespace desk {
namespace {

// One day in milliseconds, the unit every time in the history uses.
constexpr std::int64_t kDay = 86400000;
// A fixed "now", so that which calls fall out of the 365-day window never depends on the clock.
constexpr std::int64_t kNow = 1797206400000;  // 2026-12-14 00:00 UTC

// Each test gets a fresh temporary directory. The history sits in a "sub" folder that does not
// exist yet, so Open has to make it.
class CallHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, which is why the template is a writable array.
    char tmpl[] = "/tmp/desk_history_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/sub/history-a1.sqlite";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Builds an inbound call. Its last field ends in a control byte, which the round trip below
  // expects back as a blank. Only answered calls get talk and hold times.
  static HistoryCall Call(std::int64_t began, bool answered, const std::string& ani) {
    HistoryCall c;
    c.beganMs = began;
    c.answered = answered;
    c.ani = ani;
    c.dnis = "1588";
    c.callId = "C-" + ani;
    c.fields = {"홍길동", "", "VIP\x1f"};
    c.talkMs = answered ? 65000 : 0;
    c.holdMs = answered ? 5000 : 0;
    return c;
  }
  // The file's raw bytes, so a test can prove a refused file was not written to.
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, path_;
};

TEST_F(CallHistoryTest, CallsComeBackNewestFirstAfterAReopenAndOldOnesGo) {
  {
    // The first history is closed at the end of this block, so everything below is read back from
    // the file after a reopen.
    CallHistory h;
    ASSERT_EQ(h.Open(path_, 365, kNow), kHistoryOk) << h.Problem();
    // Added although it is already outside the 365 days; it must be gone only after the reopen
    // prunes.
    HistoryCall old = Call(kNow - 366 * kDay, true, "0100");
    HistoryCall missed = Call(kNow - 3600000, false, "0200");
    HistoryCall out;
    out.beganMs = kNow - 60000;
    out.outbound = true;
    out.answered = true;
    out.number = "0312345678";
    // Add gives each call its id, which the following steps use.
    for (HistoryCall* c : {&old, &missed, &out}) ASSERT_EQ(h.Add(c), kHistoryOk) << h.Problem();
    EXPECT_GT(out.id, missed.id);
    // The wrap-up sets the code and a note; SetNote then replaces that note.
    ASSERT_EQ(h.SetWrapUp(out.id, "상담 완료", "다시 전화"), kHistoryOk);
    ASSERT_EQ(h.SetNote(out.id, "메모 고침"), kHistoryOk);
    ASSERT_EQ(h.AddState(kNow - 2 * kDay, 3), kHistoryOk);
    ASSERT_EQ(h.AddState(kNow - 100000, 12), kHistoryOk);
    ASSERT_EQ(h.AddState(kNow - 50000, 3), kHistoryOk);
  }
  CallHistory h;
  ASSERT_EQ(h.Open(path_, 365, kNow), kHistoryOk) << h.Problem();
  std::vector<HistoryCall> calls;
  // Calls from time 0, at most 100, come newest first: the outbound call a minute ago, then the
  // missed one an hour ago.
  ASSERT_EQ(h.Calls(0, 100, &calls), kHistoryOk);
  ASSERT_EQ(calls.size(), 2u) << "the call of 366 days ago is gone";
  EXPECT_TRUE(calls[0].outbound);
  EXPECT_EQ(calls[0].number, "0312345678");
  EXPECT_EQ(calls[0].wrapUpCode, "상담 완료");
  EXPECT_EQ(calls[0].note, "메모 고침");
  EXPECT_FALSE(calls[1].answered);
  EXPECT_EQ(calls[1].ani, "0200");
  EXPECT_EQ(calls[1].dnis, "1588");
  EXPECT_EQ(calls[1].callId, "C-0200");
  EXPECT_EQ(calls[1].fields, (std::vector<std::string>{"홍길동", "", "VIP "}));
  // Only the call a minute ago began after two minutes ago.
  ASSERT_EQ(h.Calls(kNow - 120000, 100, &calls), kHistoryOk);
  EXPECT_EQ(calls.size(), 1u);
  std::vector<HistoryState> states;
  // The window opens a minute ago. The state in force then (12, set 100 seconds ago) comes first,
  // then the change to 3. The older change to 3 from two days ago is not returned.
  ASSERT_EQ(h.States(kNow - 60000, &states), kHistoryOk);
  ASSERT_EQ(states.size(), 2u) << "the state the window began in, and the change in it";
  EXPECT_EQ(states[0].code, 12);
  EXPECT_EQ(states[1].code, 3);
}

// A desk killed outright (kill -9) right after a write loses nothing that was written.
TEST_F(CallHistoryTest, AWrittenCallSurvivesAKill) {
  // The write happens in a child that then kills itself, so no destructor or close runs after it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CallHistory h;
    // Distinct exit codes show which step failed if the child exits instead of being killed.
    if (h.Open(path_, 365, kNow) != kHistoryOk) _exit(2);
    HistoryCall c = Call(kNow - 1000, true, "0212345678");
    if (h.Add(&c) != kHistoryOk || h.SetWrapUp(c.id, "상담 완료", "끝") != kHistoryOk) _exit(3);
    raise(SIGKILL);
    // Reached only if raise returns.
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  CallHistory h;
  ASSERT_EQ(h.Open(path_, 365, kNow), kHistoryOk) << h.Problem();
  std::vector<HistoryCall> calls;
  ASSERT_EQ(h.Calls(0, 10, &calls), kHistoryOk);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ani, "0212345678");
  // The note is the second text given to SetWrapUp.
  EXPECT_EQ(calls[0].note, "끝");
}

TEST_F(CallHistoryTest, ADamagedFileIsRefusedWithItsReason) {
  std::filesystem::create_directories(dir_ + "/sub");
  {
    // Bytes that are not a database at all.
    std::ofstream(path_, std::ios::binary) << std::string(8192, 'x');
  }
  CallHistory h;
  EXPECT_EQ(h.Open(path_, 365, kNow), kHistoryDamaged);
  EXPECT_FALSE(h.IsOpen());
  EXPECT_NE(h.Problem().find("damaged"), std::string::npos) << h.Problem();
  EXPECT_NE(h.Problem().find(path_), std::string::npos);
  HistoryCall c = Call(kNow, true, "1");
  EXPECT_EQ(h.Add(&c), kHistoryClosed) << "a refused file takes no writes";
  EXPECT_EQ(Bytes(), std::string(8192, 'x')) << "the file is left as it was";

  // A real history whose pages were overwritten in the middle.
  std::filesystem::remove(path_);
  {
    CallHistory good;
    ASSERT_EQ(good.Open(path_, 365, kNow), kHistoryOk);
    // Enough calls that the file spans many pages; the next line checks it grew past 12000 bytes.
    for (int i = 0; i < 400; ++i) {
      HistoryCall x = Call(kNow - i * 1000, true, std::to_string(i));
      ASSERT_EQ(good.Add(&x), kHistoryOk);
    }
  }
  std::string bytes = Bytes();
  ASSERT_GT(bytes.size(), 12000u);
  // Flips bits in every 997th byte, starting 4104 bytes in and stopping 100 bytes before the end,
  // so the start of the file is untouched and the damage lies in later pages.
  for (std::size_t i = 4096 + 8; i < bytes.size() - 100; i += 997) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  CallHistory damaged;
  const int r = damaged.Open(path_, 365, kNow);
  std::vector<HistoryCall> calls;
  // The damage may be found on opening or only on the first read; either way it must be refused
  // and leave the handle closed.
  if (r == kHistoryOk) EXPECT_NE(damaged.Calls(0, 1000, &calls), kHistoryOk);
  else EXPECT_EQ(r, kHistoryDamaged) << damaged.Problem();
  EXPECT_FALSE(damaged.IsOpen());
}

TEST_F(CallHistoryTest, AFileOfANewerSchemaIsLeftAlone) {
  {
    CallHistory h;
    ASSERT_EQ(h.Open(path_, 365, kNow), kHistoryOk);
    // This call is already older than the window, so it would be dropped if Open went on to prune.
    HistoryCall c = Call(kNow - 400 * kDay, true, "old");
    ASSERT_EQ(h.Add(&c), kHistoryOk);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // The history takes SQLite's user_version as its schema number, so this marks the file as one
  // schema ahead.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  CallHistory h;
  EXPECT_EQ(h.Open(path_, 365, kNow), kHistoryNewerSchema);
  EXPECT_NE(h.Problem().find("newer"), std::string::npos) << h.Problem();
  EXPECT_NE(h.Problem().find("schema 2"), std::string::npos) << h.Problem();
  // Not even its old calls were dropped.
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM calls", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The old call is still there, so Open refused the file before pruning anything.
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(CallHistoryTest, ALockedFileIsSaidAsLocked) {
  {
    CallHistory h;
    ASSERT_EQ(h.Open(path_, 365, kNow), kHistoryOk);
  }
  // Another program writing holds the writes: the desk's next write says so.
  CallHistory h;
  ASSERT_EQ(h.Open(path_, 365, kNow), kHistoryOk);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // A second connection holds an exclusive transaction open, so the desk's write cannot get the
  // lock.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO states VALUES (1, 1);", nullptr, nullptr, nullptr), SQLITE_OK);
  HistoryCall c = Call(kNow, true, "1");
  EXPECT_EQ(h.Add(&c), kHistoryLocked);
  EXPECT_NE(h.Problem().find("locked by another program"), std::string::npos) << h.Problem();
  // A locked write also closes the history, as a damaged file does.
  EXPECT_FALSE(h.IsOpen());
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  // A program that keeps the file to itself keeps it from being opened at all.
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // In exclusive locking mode the connection keeps its lock after COMMIT until it is closed, so
  // even opening is refused.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO states VALUES (1, 1); COMMIT;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(h.Open(path_, 365, kNow), kHistoryLocked);
  EXPECT_NE(h.Problem().find("locked"), std::string::npos) << h.Problem();
  sqlite3_close(db);
  // Closing the other connection frees the file, and the same CallHistory object opens again.
  EXPECT_EQ(h.Open(path_, 365, kNow), kHistoryOk) << "free again";
}

TEST_F(CallHistoryTest, ADirectoryThatCannotBeMadeIsSaid) {
  // A plain file stands where a directory has to be made, so the folder above the history cannot
  // be created.
  std::ofstream(dir_ + "/file") << "x";
  CallHistory h;
  EXPECT_EQ(h.Open(dir_ + "/file/history.sqlite", 365, kNow), kHistoryCannotOpen);
  EXPECT_NE(h.Problem().find("cannot be opened"), std::string::npos) << h.Problem();
}

TEST(CallHistoryPathTest, OneFilePerAgentUnderTheDataHome) {
  // setenv changes the environment for the rest of the test program.
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(CallHistory::PathFor("a1"), "/data/home/vantrik/history-a1.sqlite");
  // The agent id is percent-encoded, so dots, slashes and blanks cannot leave the folder or split
  // the name.
  EXPECT_EQ(CallHistory::PathFor("../x y"), "/data/home/vantrik/history-%2E%2E%2Fx%20y.sqlite");
  EXPECT_EQ(CallHistory::PathFor("상"), "/data/home/vantrik/history-%EC%83%81.sqlite");
  // A relative XDG_DATA_HOME is passed over for HOME/.local/share.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(CallHistory::PathFor("a1"), "/home/u/.local/share/vantrik/history-a1.sqlite");
}

}  // namespace
}  // namespace desk
