/*
 * Keeps calls and agent state changes in one SQLite file through CallHistory; JoinFields and
 * SplitFields pack the caller's field list into a single text column, and Statement finalises each
 * prepared statement when it goes out of scope. Open must succeed first: it makes the directories,
 * opens the file, checks the schema version and integrity, sets WAL with full sync, creates the
 * tables when the version is older, and drops calls before the cut. While no file is open every
 * other operation returns kHistoryClosed. Any SQLite failure passes through Fail, which records a
 * sentence and closes the file, so one failure leaves the object closed until the next Open.
 */
#include "session/call_history.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace desk {
namespace {

// The ASCII unit separator; it ends each field in the stored text.
constexpr char kFieldEnd = '\x1f';

// Every field, the last one too, is followed by kFieldEnd, and a kFieldEnd inside a field becomes
// a space so the split stays aligned: {"a", "b"} gives "a\x1fb\x1f", {""} gives "\x1f", and an
// empty list gives "".
std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) {
    for (char c : f) out += c == kFieldEnd ? ' ' : c;
    out += kFieldEnd;
  }
  return out;
}

// Only text ended by kFieldEnd becomes a field, which matches JoinFields always closing the last
// one; characters after the last separator are dropped. "a\x1f\x1f" gives {"a", ""}, and a null
// pointer (a NULL column) gives an empty list.
std::vector<std::string> SplitFields(const char* text) {
  std::vector<std::string> out;
  if (text == nullptr) return out;
  std::string one;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == kFieldEnd) {
      out.push_back(std::move(one));
      // A moved-from string is left in a valid but unspecified state; clear() makes it empty
      // before the next field is gathered.
      one.clear();
    } else {
      one += *p;
    }
  }
  return out;
}

// Extended result codes keep the primary code in the low byte, so the mask lets
// SQLITE_BUSY_SNAPSHOT (517 = 5 | 2 << 8) count as locked. Anything not listed, such as a full
// disk or an I/O error, becomes kHistoryFailed.
int ResultOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return kHistoryDamaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kHistoryLocked;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return kHistoryCannotOpen;
    default:
      return kHistoryFailed;
  }
}

// A statement that finalises itself.
class Statement {
 public:
  // The prepare result is kept for ok() and rc(); when preparing fails st_ stays null, and
  // sqlite3_finalize of a null statement does nothing.
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Both tests are needed: SQL that is empty or only a comment prepares with SQLITE_OK but yields
  // no statement.
  bool ok() const { return rc_ == SQLITE_OK && st_ != nullptr; }
  int rc() const { return rc_; }
  sqlite3_stmt* get() { return st_; }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as JoinFields' result may be
  // freed before the step; the explicit length keeps embedded NULs.
  void Text(int i, const std::string& s) { sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
  void Int(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); }
  // sqlite3_column_text is called before sqlite3_column_bytes so the byte count is that of the
  // text form; a NULL column gives "".
  std::string ColumnText(int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p != nullptr ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i))) : std::string();
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// Makes each prefix that ends before a '/', and the whole string last, each with mode 0700:
// "a/b/c" makes "a", "a/b", then "a/b/c". An existing directory (EEXIST) passes, and the empty
// prefix before a leading '/' is skipped.
bool MakeDirectories(const std::string& dir) {
  std::string at;
  std::size_t from = 0;
  while (from <= dir.size()) {
    const std::size_t slash = dir.find('/', from);
    at = dir.substr(0, slash == std::string::npos ? dir.size() : slash);
    if (!at.empty() && mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return true;
}

// Run as one script inside a transaction by Open; IF NOT EXISTS lets it run again over a file that
// already holds some of the tables.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS calls ("
    " id INTEGER PRIMARY KEY,"
    " began_ms INTEGER NOT NULL,"
    " outbound INTEGER NOT NULL,"
    " answered INTEGER NOT NULL,"
    " ani TEXT NOT NULL, dnis TEXT NOT NULL, number TEXT NOT NULL, call_id TEXT NOT NULL,"
    " fields TEXT NOT NULL,"
    " talk_ms INTEGER NOT NULL, hold_ms INTEGER NOT NULL,"
    " wrap_up_code TEXT NOT NULL, note TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS calls_began ON calls(began_ms);"
    "CREATE TABLE IF NOT EXISTS states ("
    " since_ms INTEGER NOT NULL,"
    " code INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS states_since ON states(since_ms);";

}  // namespace

CallHistory::~CallHistory() { Close(); }

void CallHistory::Close() {
  // sqlite3_close_v2 puts off the real close until every statement is finalised; db_ is reset so
  // IsOpen() is false and a second Close does nothing.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Returns `code` unchanged so callers can write `return Fail(...)`. Closing here makes every later
// call answer kHistoryClosed until Open succeeds again; the message starts with path_.
int CallHistory::Fail(int code, const std::string& what) {
  switch (code) {
    case kHistoryDamaged:
      problem_ = path_ + ": the call history file is damaged (" + what + "); the desk works on without history";
      break;
    case kHistoryLocked:
      problem_ = path_ + ": the call history file is locked by another program; the desk works on without history";
      break;
    case kHistoryNewerSchema:
      problem_ = path_ + ": the call history file was written by a newer desk (" + what +
                 "); it is left as it is and the desk works on without history";
      break;
    case kHistoryCannotOpen:
      problem_ = path_ + ": the call history file cannot be opened (" + what + "); the desk works on without history";
      break;
    default:
      problem_ = path_ + ": the call history could not be written (" + what + "); the desk works on without history";
      break;
  }
  Close();
  return code;
}

// sqlite3_exec runs every statement in a semicolon-separated script; its error text is allocated
// by SQLite and must go back through sqlite3_free, with sqlite3_errstr used when it gives none.
int CallHistory::Exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return kHistoryOk;
  const std::string what = error != nullptr ? error : sqlite3_errstr(rc);
  sqlite3_free(error);
  return Fail(ResultOf(rc), what);
}

int CallHistory::Open(const std::string& path, int keepDays, std::int64_t nowMs) {
  // The old file is closed and path_ and problem_ reset before any step can fail, so Fail names
  // the new path.
  Close();
  path_ = path;
  problem_.clear();
  const std::size_t slash = path.rfind('/');
  // Only the part before the last '/' is made; slash > 0 skips a file directly under "/", and a
  // bare name needs no directory.
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
    return Fail(kHistoryCannotOpen, std::strerror(errno));
  // SQLITE_OPEN_NOMUTEX drops SQLite's lock on this connection, so one CallHistory must not be
  // used from two threads at once.
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return Fail(ResultOf(rc), sqlite3_errstr(rc));
  // Another connection holding the file is retried for up to 300 ms before SQLITE_BUSY, which
  // ResultOf turns into kHistoryLocked.
  sqlite3_busy_timeout(db_, 300);
  int version = 0;
  {
    Statement st(db_, "PRAGMA user_version");
    if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errstr(st.rc()));
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return Fail(ResultOf(rc), sqlite3_errstr(rc));
    // user_version is 0 in a new or empty file, which sends it to the schema creation below.
    version = sqlite3_column_int(st.get(), 0);
  }
  // With a file at version 2 and kHistorySchemaVersion 1, Open fails here before anything has been
  // written to the file.
  if (version > kHistorySchemaVersion)
    return Fail(kHistoryNewerSchema, "schema " + std::to_string(version) + ", this desk reads up to " +
                                         std::to_string(kHistorySchemaVersion));
  {
    // A damaged page is found here rather than in the middle of a call.
    Statement st(db_, "PRAGMA quick_check(1)");
    if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errstr(st.rc()));
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return Fail(ResultOf(rc), sqlite3_errstr(rc));
    // quick_check(1) returns one row, "ok" or the first problem found, and that text becomes the
    // reason in Problem().
    const std::string verdict = st.ColumnText(0);
    if (verdict != "ok") return Fail(kHistoryDamaged, verdict);
  }
  // WAL with a full sync: a call is on the disk once Add returns, and a reader never waits.
  for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
    if (const int r = Exec(sql); r != kHistoryOk) return r;
  if (version < kHistorySchemaVersion) {
    // BEGIN IMMEDIATE takes the write lock first, and the tables commit together with
    // user_version; if any part fails, Fail closes the connection, which rolls the transaction
    // back, so the version stays older and the next Open runs the script again.
    const std::string make = std::string("BEGIN IMMEDIATE;") + kSchema + "PRAGMA user_version=" +
                             std::to_string(kHistorySchemaVersion) + ";COMMIT;";
    if (const int r = Exec(make.c_str()); r != kHistoryOk) return r;
  }
  // The cut writes (and syncs) only when there is something to cut: most opens read alone.
  const std::int64_t cut = nowMs - static_cast<std::int64_t>(keepDays) * 86400000LL;
  bool old = false;
  {
    Statement st(db_, "SELECT EXISTS (SELECT 1 FROM calls WHERE began_ms < ?1)");
    if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
    st.Int(1, cut);
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
    old = sqlite3_column_int(st.get(), 0) != 0;
  }
  // Each delete commits by itself, outside any explicit transaction.
  if (old) {
    Statement st(db_, "DELETE FROM calls WHERE began_ms < ?1");
    if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
    st.Int(1, cut);
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  }
  if (old) {
    // The last state before the cut stays: it says what the agent was in when the day began.
    Statement st(db_,
                 "DELETE FROM states WHERE since_ms < (SELECT MAX(since_ms) FROM states WHERE since_ms < ?1)");
    if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
    st.Int(1, cut);
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  }
  return kHistoryOk;
}

// The insert commits by itself, so the call is on disk when kHistoryOk comes back; call->id is set
// only then, and outbound and answered are stored as 0 or 1.
int CallHistory::Add(HistoryCall* call) {
  if (db_ == nullptr) return kHistoryClosed;
  Statement st(db_,
               "INSERT INTO calls (began_ms, outbound, answered, ani, dnis, number, call_id, fields, talk_ms, "
               "hold_ms, wrap_up_code, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
  st.Int(1, call->beganMs);
  st.Int(2, call->outbound ? 1 : 0);
  st.Int(3, call->answered ? 1 : 0);
  st.Text(4, call->ani);
  st.Text(5, call->dnis);
  st.Text(6, call->number);
  st.Text(7, call->callId);
  st.Text(8, JoinFields(call->fields));
  st.Int(9, call->talkMs);
  st.Int(10, call->holdMs);
  st.Text(11, call->wrapUpCode);
  st.Text(12, call->note);
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_DONE) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  call->id = sqlite3_last_insert_rowid(db_);
  return kHistoryOk;
}

// An id that matches no row still answers kHistoryOk, since an UPDATE of no rows ends with
// SQLITE_DONE.
int CallHistory::SetWrapUp(std::int64_t id, const std::string& code, const std::string& note) {
  if (db_ == nullptr) return kHistoryClosed;
  Statement st(db_, "UPDATE calls SET wrap_up_code = ?2, note = ?3 WHERE id = ?1");
  if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
  st.Int(1, id);
  st.Text(2, code);
  st.Text(3, note);
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_DONE) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  return kHistoryOk;
}

int CallHistory::SetNote(std::int64_t id, const std::string& note) {
  if (db_ == nullptr) return kHistoryClosed;
  Statement st(db_, "UPDATE calls SET note = ?2 WHERE id = ?1");
  if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
  st.Int(1, id);
  st.Text(2, note);
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_DONE) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  return kHistoryOk;
}

int CallHistory::Calls(std::int64_t fromMs, int limit, std::vector<HistoryCall>* out) {
  // `out` is emptied first, so a closed history or a failure leaves it empty and never partly
  // filled.
  out->clear();
  if (db_ == nullptr) return kHistoryClosed;
  Statement st(db_,
               "SELECT id, began_ms, outbound, answered, ani, dnis, number, call_id, fields, talk_ms, hold_ms, "
               "wrap_up_code, note FROM calls WHERE began_ms >= ?1 ORDER BY began_ms DESC, id DESC LIMIT ?2");
  if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
  st.Int(1, fromMs);
  st.Int(2, limit);
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    HistoryCall c;
    sqlite3_stmt* s = st.get();
    c.id = sqlite3_column_int64(s, 0);
    c.beganMs = sqlite3_column_int64(s, 1);
    c.outbound = sqlite3_column_int(s, 2) != 0;
    c.answered = sqlite3_column_int(s, 3) != 0;
    c.ani = st.ColumnText(4);
    c.dnis = st.ColumnText(5);
    c.number = st.ColumnText(6);
    c.callId = st.ColumnText(7);
    c.fields = SplitFields(reinterpret_cast<const char*>(sqlite3_column_text(s, 8)));
    c.talkMs = sqlite3_column_int64(s, 9);
    c.holdMs = sqlite3_column_int64(s, 10);
    c.wrapUpCode = st.ColumnText(11);
    c.note = st.ColumnText(12);
    out->push_back(std::move(c));
  }
  if (rc != SQLITE_DONE) {
    out->clear();
    return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  }
  return kHistoryOk;
}

int CallHistory::AddState(std::int64_t sinceMs, int code) {
  if (db_ == nullptr) return kHistoryClosed;
  Statement st(db_, "INSERT INTO states (since_ms, code) VALUES (?1, ?2)");
  if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
  st.Int(1, sinceMs);
  st.Int(2, code);
  const int rc = sqlite3_step(st.get());
  if (rc != SQLITE_DONE) return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  return kHistoryOk;
}

// COALESCE falls back to fromMs when no state precedes it. With states at 10, 20 and 30 ms, fromMs
// 25 returns 20 and 30, and fromMs 5 returns all three. rowid keeps insert order among equal
// times.
int CallHistory::States(std::int64_t fromMs, std::vector<HistoryState>* out) {
  out->clear();
  if (db_ == nullptr) return kHistoryClosed;
  Statement st(db_,
               "SELECT since_ms, code FROM states WHERE since_ms >= "
               "COALESCE((SELECT MAX(since_ms) FROM states WHERE since_ms < ?1), ?1) ORDER BY since_ms, rowid");
  if (!st.ok()) return Fail(ResultOf(st.rc()), sqlite3_errmsg(db_));
  st.Int(1, fromMs);
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
    out->push_back({sqlite3_column_int64(st.get(), 0), sqlite3_column_int(st.get(), 1)});
  if (rc != SQLITE_DONE) {
    out->clear();
    return Fail(ResultOf(rc), sqlite3_errmsg(db_));
  }
  return kHistoryOk;
}

std::string CallHistory::PathFor(const std::string& agentId) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // XDG_DATA_HOME counts only when it is an absolute path; otherwise $HOME/.local/share is used,
  // and with no HOME the path starts at "/.local/share".
  std::string dir = xdg != nullptr && xdg[0] == '/' ? std::string(xdg)
                                                    : std::string(home != nullptr ? home : "") + "/.local/share";
  std::string name;
  for (char ch : agentId) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      name += ch;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 0xF];
    }
  }
  return dir + "/vantrik/history-" + name + ".sqlite";
}

}  // namespace desk
