// desk_history_open: the agent's call history of 10,000 calls, from opening its file to the
// desk's list filled, beside the bare SQLite query of the same rows on the same file.
//
//   desk_history_open [CALLS] [ROUNDS]     defaults 10000 calls, 15 rounds; median and worst
//
// Each round opens the file anew (a desk starting or an agent signing in): CallHistory::Open
// with its integrity check and the cut of old calls, Calls() of every call, and the history
// panel shown with them (offscreen). The goal is 100 ms for the whole.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "session/call_history.h"
#include "ui/history_panel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalMs = 100.0;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int nCalls = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int nRounds = argc > 2 ? std::atoi(argv[2]) : 15;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  char dirTemplate[] = "/tmp/desk_history_open_XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) return 1;
  const std::string path = std::string(dirTemplate) + "/history-bench.sqlite";
  const std::int64_t now = 1797206400000;
  {
    desk::CallHistory h;
    if (h.Open(path, 365, now) != desk::kHistoryOk) {
      std::fprintf(stderr, "%s\n", h.Problem().c_str());
      return 1;
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO calls (began_ms, outbound, answered, ani, dnis, number, call_id, fields, talk_ms, "
                       "hold_ms, wrap_up_code, note) VALUES (?1, ?2, ?3, ?4, '1588', ?5, ?6, ?7, ?8, 0, '상담 완료', ?9)",
                       -1, &st, nullptr);
    for (int i = 0; i < nCalls; ++i) {
      // A call every 40 minutes of a year: spread over the kept days, as a year's history is.
      sqlite3_bind_int64(st, 1, now - static_cast<std::int64_t>(i) * 2400000);
      sqlite3_bind_int(st, 2, i % 7 == 0);
      sqlite3_bind_int(st, 3, i % 11 != 0);
      const std::string ani = "010" + std::to_string(10000000 + i);
      sqlite3_bind_text(st, 4, ani.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, i % 7 == 0 ? ani.c_str() : "", -1, SQLITE_TRANSIENT);
      const std::string id = "C" + std::to_string(100000 + i);
      sqlite3_bind_text(st, 6, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 7, "홍길동\x1fVIP\x1f고객번호 12345\x1f", -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 8, 60000 + i % 300000);
      sqlite3_bind_text(st, 9, i % 3 == 0 ? "다시 연락 요망, 주문 번호 확인" : "", -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  std::printf("call history of %d calls, %.1f MB on disk\n", nCalls,
              static_cast<double>(std::filesystem::file_size(path)) / 1e6);

  std::vector<double> bare, store, whole;
  desk::HistoryPanel panel;
  panel.resize(520, 600);
  panel.show();
  std::size_t read = 0;
  for (int r = 0; r < nRounds; ++r) {
    auto t0 = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM calls ORDER BY began_ms DESC LIMIT ?1", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, nCalls);
    std::size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, 4));
    sqlite3_finalize(st);
    sqlite3_close(db);
    bare.push_back(Ms(t0));

    t0 = Clock::now();
    desk::CallHistory h;
    std::vector<desk::HistoryCall> calls;
    if (h.Open(path, 365, now) != desk::kHistoryOk || h.Calls(0, nCalls, &calls) != desk::kHistoryOk) {
      std::fprintf(stderr, "%s\n", h.Problem().c_str());
      return 1;
    }
    store.push_back(Ms(t0));
    read = calls.size();
    panel.ShowCalls(std::move(calls), now - 8 * 3600000);
    QApplication::processEvents();
    whole.push_back(Ms(t0));
  }
  std::printf("  bare SQLite query      %8.2f ms median, %8.2f ms worst (floor)\n", Median(bare),
              *std::max_element(bare.begin(), bare.end()));
  std::printf("  CallHistory open+read  %8.2f ms median, %8.2f ms worst (%zu calls)\n", Median(store),
              *std::max_element(store.begin(), store.end()), read);
  std::printf("  ... and the list shown %8.2f ms median, %8.2f ms worst (%d rows)\n", Median(whole),
              *std::max_element(whole.begin(), whole.end()), panel.shownRows());
  // The machine is shared: the median says what the desk does, the worst what a busy moment did.
  std::printf("  goal                   %8.2f ms: median %s, worst round %s\n", kGoalMs,
              Median(whole) < kGoalMs ? "met" : "NOT met",
              *std::max_element(whole.begin(), whole.end()) < kGoalMs ? "met" : "NOT met");
  std::filesystem::remove_all(dirTemplate);
  return 0;
}
