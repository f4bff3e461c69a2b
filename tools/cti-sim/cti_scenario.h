// The scenario of the CTI server simulator: its accounts, agents, configured answers and the
// calls it plays to logged-in agents. Read from a text file (format in README.md and --help).
//
// Texts are kept as CP949 bytes, the way they go on the wire; the file itself is UTF-8.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ctisim {

struct Account {
  std::string strId;
  std::string strPassword;
  std::string strName;
  std::string strGroupId;
  std::string strGroupName;
  std::string strExtension;    // agents only
  bool bAdmin = false;
  std::string strLastLogin;    // answered as SATTR_LAST_LOGIN_TIME until the next login
  int nLoginFailCode = 0;      // 0: the password decides; else every login gets this code
  std::optional<int> nAfterCallState;  // the state after a call ends; none: the scenario's
};

// Something the simulator does to an agent some time after that agent logged in.
struct ScriptedEvent {
  enum Kind { kRing, kHangup, kState } eKind = kRing;
  std::string strAgentId;
  int nDelayMs = 0;
  std::string strCallId, strAni, strDnis, strUserData;  // kRing
  std::optional<int> nRingTimeoutMs;                     // kRing; none: the scenario's
  int nState = 0;                                        // kState
};

inline constexpr int kDefaultRingTimeoutMs = 20000;
inline constexpr int kDefaultAfterCallState = 3;  // ready

struct Scenario {
  std::vector<Account> accounts;                 // in file order
  std::map<std::string, int> methodResults;      // method name -> the code it answers with
  int nWaiting = 0;                              // waiting customers
  int nHighPriority = 0;
  int anTimeLevels[10] = {};
  std::vector<ScriptedEvent> events;
  // How long a ring waits for its answer before the server withdraws it (0: for ever), and the
  // state an agent is put in when its call ends, unless its own line says another.
  int nRingTimeoutMs = kDefaultRingTimeoutMs;
  int nAfterCallState = kDefaultAfterCallState;
};

// Fills *psScenario from the file's text. False with *psError ("line N: why") on the first bad
// line; *psScenario then holds the lines before it.
bool ParseScenario(const std::string& strText, Scenario* psScenario, std::string* psError);
// The scenario used when no file is given: one administrator and five agents of one group.
Scenario DefaultScenario();

}  // namespace ctisim
