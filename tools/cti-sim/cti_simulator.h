// The CTI server simulator: serves the ITXCTI interface over the RPC protocol for the control,
// the console demo and tests, from a scenario (accounts, agents, configured answers, calls),
// with an optional live mode and fault modes for tests.
//
// The simulator owns its serving end and all agent state. Its loop (Pump, or its own thread
// through Start) answers requests, fires events and plays scripted and live changes as the
// platform clock passes them, so tests can drive time with a fake clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CLibRPC_Server.h"
#include "cti_live.h"
#include "cti_scenario.h"

namespace ctisim {

inline constexpr int kDefaultPort = 49700;
// What a command or query answers while its client is not logged in: "not logged in".
inline constexpr int kNotLoggedIn = -8;
inline constexpr int kLoginFailed = -3;
inline constexpr int kAlreadyLoggedIn = -4;

struct Options {
  std::string strAddress = "any";
  int nPort = kDefaultPort;
  Scenario scenario = DefaultScenario();
  int nLiveAgents = 0;      // live mode when above 0
  unsigned int nSeed = 1;
  // Fault modes
  std::set<std::string> silentMethods;  // requests never answered
  int nDropAfter = 0;                   // close a client's connection on its Nth message
  std::set<std::string> badStxMethods;  // a header with a wrong STX goes out before the answer
  bool bLogMessages = true;             // one log line per message received
};

class CtiSimulator {
 public:
  explicit CtiSimulator(Options sOptions);
  ~CtiSimulator();

  // Parses the script, registers the handlers and listens. 1 or a libRPC code.
  int Open();
  int GetPort() const { return m_cServer.GetPort(); }
  // One round on the caller's thread: answer what came in, play what is due.
  void RunOnce(int nTimeoutMs);
  // The same rounds on a thread of the simulator's own, until Stop.
  void Start();
  void Stop();

  // Views for tests; -1 / empty for an unknown agent.
  int AgentState(const std::string& strId);
  int Waiting();
  std::vector<std::string> AgentIds();

  // The agents the live mode animates: the scenario's first agents, with generated ones
  // added when the scenario has fewer than asked.
  static void AddLiveAgents(Scenario* psScenario, int nCount);

 private:
  // The call an agent rings with or works on. The agent's state is kept apart: the agent or
  // the scenario may set another state while a call lasts (cti_calls.cc).
  struct Call {
    enum Phase { kNone, kRinging, kConnected } ePhase = kNone;
    std::string strCallId, strAni, strDnis, strUserData;
    bool bHeld = false;
    std::uint64_t nRingEndsMs = 0;  // when an unanswered ring is withdrawn; 0: never
    std::uint64_t nEndsMs = 0;      // live mode: when the other side hangs up; 0: not while held
  };
  struct Agent {
    Account sAccount;
    std::string strExtension;  // current; a login may bring another
    int nState = 0;
    std::uint64_t nStateSinceMs = 0;
    int nClientId = 0;         // the connection logged in as this account, 0 when none
    std::string strShownLastLogin;
    Call sCall;
    int nCalls = 0;            // calls offered to it or made by it, for their IDs
  };
  struct PendingEvent {
    std::uint64_t nDueMs;
    ScriptedEvent sEvent;
  };

  void RegisterHandlers();
  void RegisterCommands();
  void Tick();
  void ApplyLive(const LiveChange& c);
  void SetState(Agent* psAgent, int nState, std::uint64_t nAtMs);
  // A connection logged in as the agent: from now on it is worked from there, never by the
  // live schedule, and starts logged in (1) without a call.
  void TakeOver(Agent* psAgent, int nClientId, std::uint64_t nNow);
  // The agent's connection is gone or replaced: it logs out and its scripted calls are off.
  void LogOut(Agent* psAgent);
  Agent* FindAgent(const std::string& strId);
  Agent* AgentOfClient(int nClientId);
  // A person at a desk: in live mode, an agent a connection logged in as.
  bool IsPerson(const Agent& a) const { return m_pLive && a.nClientId > 0 && !a.sAccount.bAdmin; }
  int LoggedInCount(const std::string& strGroup);
  int ReadyCount(const std::string& strGroup);
  void FireRing(Agent* psAgent, const std::string& strCallId, const std::string& strAni, const std::string& strDnis,
                const std::string& strUserData);
  void FireSimple(Agent* psAgent, const char* lpEvent);
  void FireState(Agent* psAgent);
  int Login(const rpcserver::Request& sRequest, Params* psIn, bool bAdmin);
  int Command(const rpcserver::Request& sRequest, Params* psIn);
  // The calls (cti_calls.cc): a ring that waits for its answer, the answered call, its end.
  void Ring(Agent* psAgent, const Call& sCall, int nTimeoutMs, bool bStateEvent, std::uint64_t nNow);
  void EndCall(Agent* psAgent, const char* lpWhy, std::uint64_t nNow);
  int AfterCallState(const Agent& a) const;
  void CallCommand(Agent* psAgent, const std::string& strMethod, Params* psIn, std::uint64_t nNow);
  void HandOver(Agent* psAgent, const std::string& strTarget, std::uint64_t nNow);
  void WithdrawLateRings(std::uint64_t nNow);
  // The person at a desk (live mode, cti_person.cc): the calls offered to it and their ends.
  void ServePersons(std::uint64_t nNow);
  void RingPerson(Agent* psAgent, std::uint64_t nNow);
  std::uint64_t TalkTime();
  Agent* FindAgentByTarget(const std::string& strTarget);
  void Log(const char* lpFormat, ...) __attribute__((format(printf, 2, 3)));

  Options m_sOptions;
  rpcserver::CLibRPC_Server m_cServer;
  std::mutex m_mutex;  // the agents, the waiting count and the pending events
  std::vector<Agent> m_agents;
  int m_nWaiting = 0;
  std::vector<PendingEvent> m_pending;
  std::map<int, int> m_messageCounts;  // per connected client id (loop thread only)
  std::unique_ptr<LiveSchedule> m_pLive;
  std::mt19937 m_personRng;  // the persons' calls: caller, length; from the seed
  std::uint64_t m_nStartMs = 0;
  std::thread m_cThread;
  std::atomic<bool> m_bStop{false};
};

}  // namespace ctisim
