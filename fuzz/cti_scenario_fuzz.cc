// Fuzzes the CTI server simulator's scenario reader with arbitrary file text.
//
// What the reader promises its users, checked on every input: a refused file names the line it
// stopped at; an accepted one has unique, non-empty account IDs other than "ADMIN", record
// texts that fit their 64-byte fields, negative login-fail codes, scripted events only for
// agents it declares, ring times of 0 to a day, and after-call states of 16 bits given only to
// agents. A broken promise aborts with a message naming it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "cti_scenario.h"

namespace {

void Check(bool bHolds, const char* lpWhat) {
  if (!bHolds) {
    std::fprintf(stderr, "broken promise: %s\n", lpWhat);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, size_t nSize) {
  ctisim::Scenario s;
  std::string strError;
  bool bOk = ctisim::ParseScenario(std::string(reinterpret_cast<const char*>(lpData), nSize), &s, &strError);
  if (!bOk) {
    Check(strError.rfind("line ", 0) == 0, "a refusal names its line");
    return 0;
  }
  std::set<std::string> ids;
  for (const ctisim::Account& a : s.accounts) {
    Check(!a.strId.empty() && a.strId != "ADMIN", "account IDs are real");
    Check(ids.insert(a.strId).second, "account IDs are unique");
    Check(a.strId.size() <= 64 && a.strName.size() <= 64 && a.strGroupId.size() <= 64 &&
              a.strGroupName.size() <= 64 && a.strExtension.size() <= 64,
          "record texts fit their fields");
    Check(a.nLoginFailCode <= 0, "login-fail codes are negative");
    Check(!a.nAfterCallState || (!a.bAdmin && *a.nAfterCallState >= -32768 && *a.nAfterCallState <= 32767),
          "after-call states are an agent's, of 16 bits");
  }
  constexpr int kDayMs = 24 * 3600 * 1000;
  Check(s.nRingTimeoutMs >= 0 && s.nRingTimeoutMs <= kDayMs, "ring times are 0 to a day");
  Check(s.nAfterCallState >= -32768 && s.nAfterCallState <= 32767, "the after-call state has 16 bits");
  for (const ctisim::ScriptedEvent& e : s.events) {
    Check(e.nDelayMs >= 0, "delays are not negative");
    Check(!e.nRingTimeoutMs || (*e.nRingTimeoutMs >= 0 && *e.nRingTimeoutMs <= kDayMs), "ring times are 0 to a day");
    bool bAgent = false;
    for (const ctisim::Account& a : s.accounts) bAgent = bAgent || (a.strId == e.strAgentId && !a.bAdmin);
    Check(bAgent, "events go to declared agents");
  }
  return 0;
}
