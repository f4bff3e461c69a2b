// Reading a scenario file: one statement per line, blank-separated fields, "#" comments.
#include "cti_scenario.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "codepage.h"

namespace ctisim {

namespace {

// The longest text a record field holds (the record's text fields are 64 bytes).
constexpr size_t kMaxText = 64;
// Delays and ring times: at most a day.
constexpr long long kMaxDelayMs = 24LL * 3600 * 1000;

// Splits a line into fields: blanks separate, double quotes keep blanks inside one field ("" is
// the empty field), "#" outside quotes starts a comment. False for an unclosed quote.
bool SplitFields(const std::string& strLine, std::vector<std::string>* psFields) {
  size_t i = 0;
  while (i < strLine.size()) {
    char c = strLine[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Only reached outside quotes, since a quoted field is consumed whole below, so "a # b" in
    // quotes stays text.
    if (c == '#') break;
    std::string strField;
    if (c == '"') {
      // There is no escape: a field cannot hold a double quote.
      size_t nEnd = strLine.find('"', i + 1);
      if (nEnd == std::string::npos) return false;
      strField = strLine.substr(i + 1, nEnd - i - 1);
      i = nEnd + 1;
    } else {
      // An unquoted run also stops at a quote, so abc"d e" yields the two fields abc and d e.
      while (i < strLine.size() && strLine[i] != ' ' && strLine[i] != '\t' && strLine[i] != '\r' && strLine[i] != '"')
        strField += strLine[i++];
    }
    psFields->push_back(strField);
  }
  return true;
}

bool ToNumber(const std::string& strText, long long nMin, long long nMax, int* pnOut) {
  if (strText.empty()) return false;
  char* lpEnd = nullptr;
  // Cleared first so that an ERANGE left by an earlier call is not taken for this one.
  errno = 0;
  long long n = std::strtoll(strText.c_str(), &lpEnd, 10);
  // Rejects trailing text such as "12ms"; the range check comes before the cast, so the int always
  // holds the value.
  if (errno != 0 || *lpEnd != '\0' || n < nMin || n > nMax) return false;
  *pnOut = static_cast<int>(n);
  return true;
}

struct LineReader {
  int nLine;
  std::string* psError;
  // Always returns false, so callers can write return r.Fail(...).
  bool Fail(const std::string& strWhy) {
    *psError = "line " + std::to_string(nLine) + ": " + strWhy;
    return false;
  }
  // The CP949 form of a field, within the record field's size.
  bool Text(const std::string& strUtf8, const char* lpWhat, size_t nMax, std::string* psOut) {
    // The limit is checked on the CP949 bytes, where a Hangul syllable takes two, so a 64-byte
    // field holds 32 syllables.
    if (!platform::Utf8ToCp949(strUtf8, psOut)) return Fail(std::string(lpWhat) + " is not text CP949 can hold");
    if (psOut->size() > nMax)
      return Fail(std::string(lpWhat) + " is longer than " + std::to_string(nMax) + " bytes in CP949");
    return true;
  }
};

bool ParseLine(const std::vector<std::string>& f, LineReader& r, Scenario* s, std::set<std::string>* psIds) {
  const std::string& strKind = f[0];
  // Fields after the statement word.
  size_t n = f.size() - 1;
  auto Count = [&](size_t nWanted, const char* lpForm) {
    return n == nWanted ? true : r.Fail(strKind + " takes " + std::to_string(nWanted) + " fields: " + lpForm);
  };
  if (strKind == "agent" || strKind == "admin") {
    bool bAdmin = strKind == "admin";
    if (!Count(bAdmin ? 5 : 6, bAdmin ? "ID PASSWORD NAME GROUP_ID GROUP_NAME"
                                      : "ID PASSWORD NAME GROUP_ID GROUP_NAME EXTENSION"))
      return false;
    Account a;
    a.bAdmin = bAdmin;
    // f[6] is read only for agents, whose field count Count has just checked.
    if (!r.Text(f[1], "ID", kMaxText, &a.strId) || !r.Text(f[2], "PASSWORD", 255, &a.strPassword) ||
        !r.Text(f[3], "NAME", kMaxText, &a.strName) || !r.Text(f[4], "GROUP_ID", kMaxText, &a.strGroupId) ||
        !r.Text(f[5], "GROUP_NAME", kMaxText, &a.strGroupName) ||
        (!bAdmin && !r.Text(f[6], "EXTENSION", kMaxText, &a.strExtension)))
      return false;
    if (a.strId.empty()) return r.Fail("an account needs an ID");
    if (a.strId == "ADMIN") return r.Fail("ADMIN is the summary record's ID, not an account");
    // Duplicates are found on the CP949 form of the ID, while the message quotes the field as
    // written.
    if (!psIds->insert(a.strId).second) return r.Fail("account " + f[1] + " is declared twice");
    s->accounts.push_back(a);
    return true;
  }
  // Searches only the accounts added so far, which is why an account must be declared on an
  // earlier line.
  auto FindAccount = [&](const std::string& strUtf8) -> Account* {
    std::string strId;
    if (!platform::Utf8ToCp949(strUtf8, &strId)) return nullptr;
    for (Account& a : s->accounts)
      if (a.strId == strId) return &a;
    return nullptr;
  };
  if (strKind == "last-login") {
    if (!Count(2, "ID TEXT")) return false;
    Account* a = FindAccount(f[1]);
    if (a == nullptr) return r.Fail("no account " + f[1] + " above this line");
    return r.Text(f[2], "TEXT", 255, &a->strLastLogin);
  }
  if (strKind == "login-fail") {
    if (!Count(2, "ID CODE")) return false;
    Account* a = FindAccount(f[1]);
    if (a == nullptr) return r.Fail("no account " + f[1] + " above this line");
    // Only negative codes are accepted: INT_MIN to -1.
    if (!ToNumber(f[2], INT_MIN, -1, &a->nLoginFailCode)) return r.Fail("CODE must be a negative number");
    return true;
  }
  if (strKind == "result") {
    if (!Count(2, "METHOD CODE")) return false;
    int nCode;
    if (!ToNumber(f[2], INT_MIN, INT_MAX, &nCode)) return r.Fail("CODE must be a number");
    // Keyed by the method name as written; a later line for the same method replaces the earlier
    // code.
    s->methodResults[f[1]] = nCode;
    return true;
  }
  if (strKind == "waiting") {
    if (!Count(1, "COUNT")) return false;
    return ToNumber(f[1], 0, INT_MAX, &s->nWaiting) ? true : r.Fail("COUNT must be 0 or more");
  }
  if (strKind == "queue") {
    if (!Count(11, "HIGH_PRIORITY LEVEL1 ... LEVEL10")) return false;
    if (!ToNumber(f[1], 0, INT_MAX, &s->nHighPriority)) return r.Fail("figures must be 0 or more");
    for (int i = 0; i < 10; ++i)
      if (!ToNumber(f[2 + i], 0, INT_MAX, &s->anTimeLevels[i])) return r.Fail("figures must be 0 or more");
    return true;
  }
  if (strKind == "ring-timeout") {
    if (!Count(1, "MS")) return false;
    return ToNumber(f[1], 0, kMaxDelayMs, &s->nRingTimeoutMs) ? true : r.Fail("MS must be 0 to 86400000");
  }
  if (strKind == "after-call") {
    if (n != 1 && n != 2) return r.Fail("after-call takes 1 or 2 fields: [AGENT_ID] STATE");
    int nState;
    // The state is always the last field, so the global form reads f[1] and the per-agent form
    // f[2].
    if (!ToNumber(f[n], SHRT_MIN, SHRT_MAX, &nState)) return r.Fail("STATE must be a 16-bit number");
    if (n == 1) {
      s->nAfterCallState = nState;
      return true;
    }
    Account* a = FindAccount(f[1]);
    // Admin accounts take no per-agent after-call state.
    if (a == nullptr || a->bAdmin) return r.Fail("no agent " + f[1] + " above this line");
    a->nAfterCallState = nState;
    return true;
  }
  if (strKind == "ring" || strKind == "hangup" || strKind == "state") {
    ScriptedEvent e;
    if (strKind == "ring") {
      if (n != 6 && n != 7)
        return r.Fail("ring takes 6 or 7 fields: AGENT_ID DELAY_MS CALL_ID ANI DNIS USER_DATA [TIMEOUT_MS]");
      e.eKind = ScriptedEvent::kRing;
      if (!r.Text(f[3], "CALL_ID", 255, &e.strCallId) || !r.Text(f[4], "ANI", 255, &e.strAni) ||
          !r.Text(f[5], "DNIS", 255, &e.strDnis) || !r.Text(f[6], "USER_DATA", 4096, &e.strUserData))
        return false;
      int nTimeout;
      // Without the seventh field the event keeps ScriptedEvent's own default ring time.
      if (n == 7 && !ToNumber(f[7], 0, kMaxDelayMs, &nTimeout)) return r.Fail("TIMEOUT_MS must be 0 to 86400000");
      if (n == 7) e.nRingTimeoutMs = nTimeout;
    } else if (strKind == "hangup") {
      if (!Count(2, "AGENT_ID DELAY_MS")) return false;
      e.eKind = ScriptedEvent::kHangup;
    } else {
      if (!Count(3, "AGENT_ID DELAY_MS STATE")) return false;
      e.eKind = ScriptedEvent::kState;
      if (!ToNumber(f[3], SHRT_MIN, SHRT_MAX, &e.nState)) return r.Fail("STATE must be a 16-bit number");
    }
    // Looked up after the kind's own fields, so a bad CALL_ID or STATE is reported before an
    // unknown agent.
    Account* a = FindAccount(f[1]);
    if (a == nullptr || a->bAdmin) return r.Fail("no agent " + f[1] + " above this line");
    e.strAgentId = a->strId;
    if (!ToNumber(f[2], 0, kMaxDelayMs, &e.nDelayMs)) return r.Fail("DELAY_MS must be 0 to 86400000");
    s->events.push_back(e);
    return true;
  }
  return r.Fail("unknown statement " + strKind);
}

}  // namespace

bool ParseScenario(const std::string& strText, Scenario* psScenario, std::string* psError) {
  *psScenario = Scenario();
  std::set<std::string> ids;
  LineReader r{0, psError};
  size_t nStart = 0;
  // The <= still reads a last line with no newline; an empty text gives one empty line, which is
  // skipped.
  while (nStart <= strText.size()) {
    size_t nEnd = strText.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strText.size();
    ++r.nLine;
    std::string strLine = strText.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    // A zero byte would cut the line short at the c_str conversions further on, so the line is
    // refused.
    if (strLine.find('\0') != std::string::npos) return r.Fail("a zero byte is not text");
    std::vector<std::string> fields;
    if (!SplitFields(strLine, &fields)) return r.Fail("a quote is not closed");
    // Blank and comment-only lines give no fields but still count towards the line numbers in
    // errors.
    if (!fields.empty() && !ParseLine(fields, r, psScenario, &ids)) return false;
  }
  return true;
}

Scenario DefaultScenario() {
  // One admin and five agents in two groups, with two customers waiting.
  static const char kText[] =
      "admin  admin  1234  관리자  G01  상담1팀\n"
      "agent  a1001  1234  김민수  G01  상담1팀  3001\n"
      "agent  a1002  1234  이서연  G01  상담1팀  3002\n"
      "agent  a1003  1234  박지훈  G01  상담1팀  3003\n"
      "agent  a1004  1234  최수아  G02  상담2팀  3004\n"
      "agent  a1005  1234  정우진  G02  상담2팀  3005\n"
      "waiting 2\n";
  Scenario s;
  std::string strError;
  // The built-in text goes through the same parser as a file, so it meets the same limits and
  // CP949 conversion; the error text is not used.
  ParseScenario(kText, &s, &strError);
  return s;
}

}  // namespace ctisim
