// The statistics query behind the four call counters of the main window header.
#include "db/call_stats.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "db/db_connection.h"

namespace vdb {

namespace {

// Counts come from outside; sums saturate instead of overflowing.
int Clamp(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// A whole decimal integer within int range; anything else is a bad row.
bool ParseCount(const char* text, int* out) {
  if (text == nullptr) {
    *out = 0;
    return true;
  }
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
  *out = static_cast<int>(v);
  return true;
}

bool IsText(const char* value, const char* text) {
  return value != nullptr && std::strcmp(value, text) == 0;
}

}  // namespace

int CallStats::Total() const {
  long long sum = other;
  for (int v : r) sum += v;
  return Clamp(sum);
}

int CallStats::Inbound() const { return Clamp(static_cast<long long>(r[0]) + r[3]); }

int CallStats::Missed() const {
  return Clamp(static_cast<long long>(r[1]) + r[2] + r[4] + r[5] + r[6] + r[7]);
}

int CallStats::Outbound() const { return other; }

int SelectTotCallLog(const DbSettings& settings, const StatsWindow& window,
                     const std::string& companyId, CallStats* out) {
  if (out == nullptr) return kStatsQueryError;
  *out = CallStats();

  DbConnection db;
  if (!db.Open(settings)) return kStatsConnectError;

  const std::string sql = "Call Brightloom_Log_Calldata_Monitor_result(" + db.Quote(window.start) +
                          ", " + db.Quote(window.end) + ", " + db.Quote(companyId) + " );";
  long long other = 0;
  bool ok = db.WalkFirstResult(
      sql, {"call_type", "call_result", "iCnt"}, [&](const RowValues& row) {
        int count = 0;
        if (!ParseCount(row[2], &count)) return false;
        if (IsText(row[0], "1")) {
          // Inbound rows: one per result code, the last one of a code wins; other codes are
          // not counted at all.
          for (int k = 1; k <= 8; ++k) {
            const char code[2] = {static_cast<char>('0' + k), '\0'};
            if (IsText(row[1], code)) out->r[k - 1] = count;
          }
        } else {
          other += count;
          out->other = Clamp(other);
        }
        return true;
      });
  return ok ? kStatsOk : kStatsQueryError;
}

}  // namespace vdb
