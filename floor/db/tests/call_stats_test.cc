// The statistics query against the private MariaDB server that CTest starts with the kq20
// fixture (console/tests/fixtures). Each test reads its own company's rows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "db/call_stats.h"
#include "loopback_listener.h"

namespace {

vdb::DbSettings Settings() {
  vdb::DbSettings s;
  s.host = "127.0.0.1";
  const char* port = std::getenv("VANTRIK_TEST_DB_PORT");
  s.port = port != nullptr ? std::atoi(port) : 53308;
  return s;
}

const vdb::StatsWindow kMarch7{"2024-03-07 08:00:00", "2024-03-07 23:59:59"};

std::tm At(int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}


double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(SelectTotCallLogTest, CountsTheExampleDay) {
  vdb::CallStats s;
  ASSERT_EQ(vdb::SelectTotCallLog(Settings(), kMarch7, "T-EXAMPLE", &s), vdb::kStatsOk);
  EXPECT_EQ(s.r[0], 10);
  EXPECT_EQ(s.r[1], 3);
  EXPECT_EQ(s.r[3], 2);
  EXPECT_EQ(s.other, 6);
  // The seven (1, 9) calls and the two calls just outside the window count nowhere.
  EXPECT_EQ(s.Total(), 21);
  EXPECT_EQ(s.Inbound(), 12);
  EXPECT_EQ(s.Missed(), 3);
  EXPECT_EQ(s.Outbound(), 6);
}

TEST(SelectTotCallLogTest, WindowEdgesAtTheEightOClockSwitchOver) {
  struct Case {
    std::tm now;
    int inbound, missed, outbound;
  };
  // T-WINDOW has one call at yesterday 07:59:59 and 08:00:00 and today 07:59:59, 08:00:00
  // and 23:59:59, each of its own kind.
  const Case cases[] = {
      {At(7, 59, 59), 1, 1, 0},  // yesterday 08:00:00 (1,1) and today 07:59:59 (1,2)
      {At(8, 0, 0), 1, 0, 1},    // today 08:00:00 (1,4) and 23:59:59 (2,1)
  };
  for (const Case& c : cases) {
    vdb::StatsWindow w = vdb::ComputeStatsWindow(c.now, 8);
    vdb::CallStats s;
    ASSERT_EQ(vdb::SelectTotCallLog(Settings(), w, "T-WINDOW", &s), vdb::kStatsOk);
    EXPECT_EQ(s.Inbound(), c.inbound) << w.start;
    EXPECT_EQ(s.Missed(), c.missed) << w.start;
    EXPECT_EQ(s.Outbound(), c.outbound) << w.start;
  }
}

TEST(SelectTotCallLogTest, OnlyTheCompanysCalls) {
  vdb::CallStats s;
  ASSERT_EQ(vdb::SelectTotCallLog(Settings(), kMarch7, "T-OTHER", &s), vdb::kStatsOk);
  EXPECT_EQ(s.Inbound(), 40);
  EXPECT_EQ(s.Total(), 40);

  s.r[0] = 99;  // zeroed by the query
  ASSERT_EQ(vdb::SelectTotCallLog(Settings(), kMarch7, "NO-SUCH-COMPANY", &s), vdb::kStatsOk);
  EXPECT_EQ(s.Total(), 0);
}

TEST(SelectTotCallLogTest, CompanyIdReachesTheProcedureByteForByte) {
  // Quotes, a backslash, a semicolon, a comment and CP949 Hangul ("상담").
  const std::string hostile = "O'Ha\"ra\\\xBB\xF3\xB4\xE3;--";
  vdb::CallStats s;
  ASSERT_EQ(vdb::SelectTotCallLog(Settings(), kMarch7, hostile, &s), vdb::kStatsOk);
  EXPECT_EQ(s.Inbound(), 4);
  EXPECT_EQ(s.Total(), 4);
}

TEST(SelectTotCallLogTest, CompanyIdCannotChangeTheStatement) {
  // Pasted into the statement unescaped, the first would be read as two adjacent literals
  // making "T-EXAMPLE" (21 calls), the others would end the literal early (a syntax error) or
  // run a statement of their own. Text that is not valid euckr is refused by the server.
  struct Case {
    std::string id;
    int rc;
  };
  const Case attempts[] = {
      {"T-EX' 'AMPLE", vdb::kStatsOk},
      {"T-EX\\' 'AMPLE", vdb::kStatsOk},
      {"T-EXAMPLE' -- ", vdb::kStatsOk},
      {"x');DELETE FROM cti_call_log;#", vdb::kStatsOk},
      {"T-EXAMPLE\\", vdb::kStatsOk},
      {std::string("T-EXAMPLE\0' -- ", 15), vdb::kStatsOk},
      // A CP949 lead byte that swallowed the escape would free the quote.
      {"\xBF' 'T-EXAMPLE", vdb::kStatsQueryError},
      {"\xBF\\' -- ", vdb::kStatsQueryError},
  };
  for (const Case& c : attempts) {
    vdb::CallStats s;
    EXPECT_EQ(vdb::SelectTotCallLog(Settings(), kMarch7, c.id, &s), c.rc) << c.id;
    EXPECT_EQ(s.Total(), 0) << c.id;
  }
  // And the day is still there.
  vdb::CallStats s;
  ASSERT_EQ(vdb::SelectTotCallLog(Settings(), kMarch7, "T-EXAMPLE", &s), vdb::kStatsOk);
  EXPECT_EQ(s.Total(), 21);
}

TEST(SelectTotCallLogTest, UnexpectedRowsAreReadByTheConsoleRules) {
  vdb::DbSettings bad = Settings();
  bad.database = "kq20_bad";
  vdb::CallStats s;
  ASSERT_EQ(vdb::SelectTotCallLog(bad, kMarch7, "ODD-ROWS", &s), vdb::kStatsOk);
  EXPECT_EQ(s.r[0], 9) << "the last row of a code wins";
  EXPECT_EQ(s.r[7], 0) << "a NULL count is 0";
  EXPECT_EQ(s.other, 2 + 5) << "every type but \"1\" is outbound, whatever its result";
  EXPECT_EQ(s.Total(), 16) << "codes 9 and \"01\" count nowhere";
}

TEST(SelectTotCallLogTest, AReadErrorKeepsWhatWasCountedBeforeIt) {
  vdb::DbSettings bad = Settings();
  bad.database = "kq20_bad";
  struct Case {
    const char* company;
    int r1, r4, other;
  };
  const Case cases[] = {
      {"BAD-COUNT", 5, 0, 7},        // stops at the count "x"; the row after it is not read
      {"FAIL-AFTER-ROWS", 0, 4, 0},  // the procedure fails after its rows
      {"NO-COUNT-COLUMN", 0, 0, 0},
  };
  for (const Case& c : cases) {
    vdb::CallStats s;
    EXPECT_EQ(vdb::SelectTotCallLog(bad, kMarch7, c.company, &s), vdb::kStatsQueryError)
        << c.company;
    EXPECT_EQ(s.r[0], c.r1) << c.company;
    EXPECT_EQ(s.r[3], c.r4) << c.company;
    EXPECT_EQ(s.other, c.other) << c.company;
  }
}

TEST(SelectTotCallLogTest, LocalhostMeansTcpToTheConfiguredPort) {
  // The client library would take "localhost" to the system's socket file, which is not the
  // server the registry names.
  vdb::DbSettings s = Settings();
  s.host = "localhost";
  vdb::CallStats stats;
  ASSERT_EQ(vdb::SelectTotCallLog(s, kMarch7, "T-EXAMPLE", &stats), vdb::kStatsOk);
  EXPECT_EQ(stats.Total(), 21);
}

TEST(SelectTotCallLogTest, LoginOrDatabaseRefusedIsAConnectError) {
  vdb::DbSettings wrongPassword = Settings();
  wrongPassword.password = "wrong";
  vdb::DbSettings wrongDatabase = Settings();
  wrongDatabase.database = "mysql";  // the console's login has no rights there
  vdb::DbSettings wrongUser = Settings();
  wrongUser.user = "nobody";
  for (const vdb::DbSettings& settings : {wrongPassword, wrongDatabase, wrongUser}) {
    vdb::CallStats s;
    s.other = 5;
    EXPECT_EQ(vdb::SelectTotCallLog(settings, kMarch7, "T-EXAMPLE", &s), vdb::kStatsConnectError)
        << settings.user << "/" << settings.database;
    EXPECT_EQ(s.Total(), 0);
  }
}

TEST(SelectTotCallLogTest, RefusedConnectionFailsAtOnce) {
  testnet::RefusingPort closed;  // nobody listens there, and nobody can start to meanwhile
  vdb::DbSettings s = Settings();
  s.port = closed.Port();
  vdb::CallStats stats;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(vdb::SelectTotCallLog(s, kMarch7, "T-EXAMPLE", &stats), vdb::kStatsConnectError);
  EXPECT_LT(SecondsSince(t0), 2.0);
}

TEST(SelectTotCallLogTest, SilentServerGivesUpAfterTheConnectTimeout) {
  // A listener that completes the TCP handshake (the kernel does) but never greets.
  testnet::LoopbackListener silent(AF_INET, 4);
  ASSERT_GE(silent.Fd(), 0);

  vdb::DbSettings s = Settings();
  s.port = silent.Port();
  s.connectTimeoutSec = 2;
  vdb::CallStats stats;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(vdb::SelectTotCallLog(s, kMarch7, "T-EXAMPLE", &stats), vdb::kStatsConnectError);
  double elapsed = SecondsSince(t0);
  EXPECT_GE(elapsed, 1.5);
  EXPECT_LT(elapsed, 12.0) << "never the system's two-minute connect time-out";
}

}  // namespace
