// The agent's call history: every ring, call in and call out, kept in one SQLite file per
// agent ($XDG_DATA_HOME/vantrik/history-<agent>.sqlite) across restarts and crashes, and the
// agent's state changes, from which the day's figures are counted.
//
// A call is written when it leaves the call panel's ring or talk, and its wrap-up when the
// agent closes it; each write is a committed transaction on a synchronous WAL file, so a kill
// of the desk loses nothing it had shown. Calls older than the kept days go when the file is
// opened. The file carries its schema version (PRAGMA user_version); a newer one than this
// desk knows is left untouched.
//
// Plain C++ on the system's libsqlite3; no exceptions: every operation answers a HistoryResult
// and, for anything but kOk, Problem() says in a sentence what is wrong with the file. The
// owner (the desk's session) turns the history off on any failure and works on without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace desk {

enum HistoryResult {
  kHistoryOk = 1,
  kHistoryClosed = 0,         // no file open
  kHistoryCannotOpen = -1,    // no directory, no permission
  kHistoryDamaged = -2,       // not a database, or a damaged one
  kHistoryLocked = -3,        // another program holds it
  kHistoryNewerSchema = -4,   // written by a newer desk
  kHistoryFailed = -5,        // a statement failed (full disk, I/O)
};

inline constexpr int kHistorySchemaVersion = 1;

struct HistoryCall {
  std::int64_t id = 0;         // given by Add
  std::int64_t beganMs = 0;    // milliseconds since the epoch
  bool outbound = false;
  bool answered = false;       // false: a missed ring
  std::string ani, dnis;       // UTF-8, inbound
  std::string number;          // UTF-8, the number dialled out
  std::string callId;          // UTF-8
  std::vector<std::string> fields;  // UTF-8, the caller's data
  std::int64_t talkMs = 0, holdMs = 0;
  std::string wrapUpCode, note;  // UTF-8
};

struct HistoryState {
  std::int64_t sinceMs = 0;
  int code = 0;
};

class CallHistory {
 public:
  CallHistory() = default;
  ~CallHistory();
  CallHistory(const CallHistory&) = delete;
  CallHistory& operator=(const CallHistory&) = delete;

  // Opens (or makes) the file and drops calls began before nowMs - keepDays days.
  int Open(const std::string& path, int keepDays, std::int64_t nowMs);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Problem() const { return problem_; }

  int Add(HistoryCall* call);  // sets call->id
  int SetWrapUp(std::int64_t id, const std::string& code, const std::string& note);
  int SetNote(std::int64_t id, const std::string& note);
  // Calls began at or after fromMs, newest first, at most `limit`.
  int Calls(std::int64_t fromMs, int limit, std::vector<HistoryCall>* out);
  int AddState(std::int64_t sinceMs, int code);
  // The state changes from the last one before fromMs on, oldest first.
  int States(std::int64_t fromMs, std::vector<HistoryState>* out);

  // The file of `agentId` under $XDG_DATA_HOME/vantrik (default ~/.local/share/vantrik);
  // characters of the ID that do not belong in a file name are written as %XX.
  static std::string PathFor(const std::string& agentId);

 private:
  int Fail(int code, const std::string& what);
  int Exec(const char* sql);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string problem_;
};

}  // namespace desk
