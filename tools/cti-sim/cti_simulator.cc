// The simulator's set-up, loop, fault modes, message log and the changes it plays over time.
#include "cti_simulator.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "codepage.h"
#include "itxcti_script.h"
#include "liblog.h"
#include "rpc_wire.h"

namespace ctisim {

// Live accounts are added to the scenario before the agents are built from it, one agent per
// account. The extension is copied so that a login can change it without touching the account. The
// person generator's seed is the configured seed mixed with a fixed constant.
CtiSimulator::CtiSimulator(Options sOptions) : m_sOptions(std::move(sOptions)) {
  if (m_sOptions.nLiveAgents > 0) AddLiveAgents(&m_sOptions.scenario, m_sOptions.nLiveAgents);
  for (const Account& a : m_sOptions.scenario.accounts) {
    Agent sAgent;
    sAgent.sAccount = a;
    sAgent.strExtension = a.strExtension;
    m_agents.push_back(sAgent);
  }
  m_nWaiting = m_sOptions.scenario.nWaiting;
  m_personRng.seed(m_sOptions.nSeed ^ 0x9e3779b9u);
}

CtiSimulator::~CtiSimulator() { Stop(); }

// Tops the non-administrator accounts up to nCount, numbering after the existing ones. With 5
// agents and nCount 8 it adds L0006 to L0008 on extensions 5006 to 5008; with nCount at or below 5
// it adds none. The texts are converted to CP949 like the scenario's.
void CtiSimulator::AddLiveAgents(Scenario* psScenario, int nCount) {
  int nAgents = 0;
  for (const Account& a : psScenario->accounts) nAgents += a.bAdmin ? 0 : 1;
  std::string strTeam;
  platform::Utf8ToCp949("실시간팀", &strTeam);
  for (int i = nAgents; i < nCount; ++i) {
    Account a;
    char szText[64];
    std::snprintf(szText, sizeof szText, "L%04d", i + 1);
    a.strId = szText;
    a.strPassword = "1234";
    std::snprintf(szText, sizeof szText, "상담원%04d", i + 1);
    platform::Utf8ToCp949(szText, &a.strName);
    a.strGroupId = "GL";
    a.strGroupName = strTeam;
    std::snprintf(szText, sizeof szText, "%d", 5001 + i);
    a.strExtension = szText;
    psScenario->accounts.push_back(a);
  }
}

void CtiSimulator::Log(const char* lpFormat, ...) {
  // When message logging is off every Log call returns here, so the message and fault lines cost
  // nothing.
  if (!m_sOptions.bLogMessages) return;
  va_list args;
  va_start(args, lpFormat);
  liblog::WriteLog(liblog::GetLogPath(), liblog::GetLogFlags() | LOG_TRACE, lpFormat, args);
  va_end(args);
}

// Returns the first result other than 1 from the script or from Listen. Handlers are registered
// before listening, so no request can arrive unhandled.
int CtiSimulator::Open() {
  int nResult = m_cServer.SetScript(kItxctiScript);
  if (nResult != 1) return nResult;
  RegisterHandlers();
  RegisterCommands();
  m_cServer.SetClientHandlers(
      [this](int nClientId, const char* lpAddress) { Log("CONNECT client=%d address=[%s]", nClientId, lpAddress); },
      [this](int nClientId, const char* lpAddress) {
        // A closed connection logs its agent out, so the account does not stay held and refuse
        // later logins with kAlreadyLoggedIn.
        Log("CLOSE client=%d address=[%s]", nClientId, lpAddress);
        m_messageCounts.erase(nClientId);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Agent* a = AgentOfClient(nClientId)) LogOut(a);
      });
  m_cServer.SetAckHandler([this](const rpcserver::EventAck& sAck) {
    Log("ACK client=%d tx=%d result=%d event=[%s]", sAck.nClientId, sAck.nTransactionId, sAck.nResult,
        sAck.szEventName);
  });
  m_cServer.SetMessageObserver([this](int nClientId, const RPCHeader& sHeader, const char* lpName) {
    Log("RECV client=%d %c/%c tx=%d result=%d body=%d name=[%s]", nClientId, sHeader.cClass, sHeader.cKind,
        sHeader.nTransactionId, sHeader.nResult, sHeader.nBodyLength, lpName);
    // Each client's messages of every kind are counted, and the drop happens once, when the count
    // equals nDropAfter.
    if (m_sOptions.nDropAfter > 0 && ++m_messageCounts[nClientId] == m_sOptions.nDropAfter) {
      Log("FAULT client=%d dropped after %d messages", nClientId, m_sOptions.nDropAfter);
      return rpcserver::Verdict::kDrop;
    }
    // Only method calls and property gets are requests; the fault lists never affect other
    // messages.
    bool bRequest = (sHeader.cClass == 'M' && sHeader.cKind == 'C') || (sHeader.cClass == 'P' && sHeader.cKind == 'G');
    if (bRequest && m_sOptions.silentMethods.count(lpName) != 0) {
      Log("FAULT client=%d no answer to [%s]", nClientId, lpName);
      return rpcserver::Verdict::kIgnore;
    }
    if (bRequest && m_sOptions.badStxMethods.count(lpName) != 0) {
      // The malformed header goes out first, and kHandle below still lets the normal answer follow
      // it under the same transaction id.
      char szHeader[rpc::kHeaderSize] = {};
      rpc::PutU16(szHeader, 2);
      rpc::PutU32(szHeader + 6, rpc::kVersion);
      szHeader[10] = sHeader.cClass;
      szHeader[11] = 'R';
      rpc::PutU32(szHeader + 12, static_cast<std::uint32_t>(sHeader.nTransactionId));
      m_cServer.SendRaw(nClientId, szHeader, rpc::kHeaderSize);
      Log("FAULT client=%d bad STX header before the answer to [%s]", nClientId, lpName);
    }
    return rpcserver::Verdict::kHandle;
  });
  nResult = m_cServer.Listen(m_sOptions.strAddress.c_str(), m_sOptions.nPort);
  if (nResult != 1) return nResult;
  // The start time is taken only after listening succeeds, and live changes are timed from it.
  m_nStartMs = platform::TickMs();
  if (m_sOptions.nLiveAgents > 0)
    m_pLive = std::make_unique<LiveSchedule>(m_sOptions.nSeed, m_sOptions.nLiveAgents, m_nWaiting);
  // Said even when quiet: a caller that asked for port 0 learns the port here.
  liblog::PrintEx(liblog::GetLogFlags() | LOG_INFO, "cti-sim listening on %s port %d (%zu accounts%s)",
                  m_sOptions.strAddress.c_str(), GetPort(), m_agents.size(), m_pLive ? ", live" : "");
  return 1;
}

void CtiSimulator::RunOnce(int nTimeoutMs) {
  m_cServer.Pump(nTimeoutMs);
  Tick();
}

void CtiSimulator::Start() {
  // A second Start while the thread runs does nothing. The loop pumps for up to 20 ms per round,
  // so Stop waits at most about that long plus one Tick.
  if (m_cThread.joinable()) return;
  m_bStop = false;
  m_cThread = std::thread([this] {
    while (!m_bStop) RunOnce(20);
  });
}

void CtiSimulator::Stop() {
  if (!m_cThread.joinable()) return;
  m_bStop = true;
  m_cThread.join();
}

void CtiSimulator::TakeOver(Agent* psAgent, int nClientId, std::uint64_t nNow) {
  psAgent->nClientId = nClientId;
  // The old call is dropped and the state becomes login, timed from this login.
  psAgent->sCall = Call();
  SetState(psAgent, kStateLogin, nNow);
  if (IsPerson(*psAgent)) Log("PERSON %s works from a desk: the schedule leaves it", psAgent->sAccount.strId.c_str());
}

void CtiSimulator::LogOut(Agent* psAgent) {
  psAgent->nClientId = 0;
  psAgent->sCall = Call();
  // The agent's queued events are discarded, so none fires on a later connection.
  std::erase_if(m_pending, [psAgent](const PendingEvent& e) { return e.sEvent.strAgentId == psAgent->sAccount.strId; });
  // A live agent is the schedule's again from its next change.
  SetState(psAgent, kStateLogout, platform::TickMs());
}

void CtiSimulator::SetState(Agent* psAgent, int nState, std::uint64_t nAtMs) {
  psAgent->nState = nState;
  psAgent->nStateSinceMs = nAtMs;
}

CtiSimulator::Agent* CtiSimulator::FindAgent(const std::string& strId) {
  for (Agent& a : m_agents)
    if (a.sAccount.strId == strId) return &a;
  return nullptr;
}

CtiSimulator::Agent* CtiSimulator::AgentOfClient(int nClientId) {
  // A logged-out agent keeps client 0, so ids at or below zero must never match.
  if (nClientId <= 0) return nullptr;
  for (Agent& a : m_agents)
    if (a.nClientId == nClientId) return &a;
  return nullptr;
}

namespace {
// The events a command causes go out ahead of its answer. The control reads events while it
// waits for an answer, so its host then has them together with the answer; sent after it, they
// would wait for the control's next timer tick and could reach a desk after its next command
// (a hang-up's state event ending the call it dials next). Outside a command it changes nothing.
constexpr bool kAheadOfAnswer = true;
}  // namespace

void CtiSimulator::FireSimple(Agent* psAgent, const char* lpEvent) {
  if (psAgent->nClientId <= 0) return;
  int nTransaction = m_cServer.FireEvent(psAgent->nClientId, lpEvent, nullptr, 0, kAheadOfAnswer);
  Log("FIRE client=%d tx=%d %s", psAgent->nClientId, nTransaction, lpEvent);
}

void CtiSimulator::FireState(Agent* psAgent) {
  if (psAgent->nClientId <= 0) return;
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strStateCode", std::to_string(psAgent->nState).c_str());
  int nTransaction = m_cServer.FireEvent(psAgent->nClientId, "OnChangeState", &sIn, 0, kAheadOfAnswer);
  libRPC_FreeParams(&sIn);
  Log("FIRE client=%d tx=%d OnChangeState(%d)", psAgent->nClientId, nTransaction, psAgent->nState);
}

void CtiSimulator::FireRing(Agent* psAgent, const std::string& strCallId, const std::string& strAni,
                            const std::string& strDnis, const std::string& strUserData) {
  if (psAgent->nClientId <= 0) return;
  Params sIn;
  libRPC_InitParams(&sIn);
  libRPC_SetParam(&sIn, "strCallID", strCallId.c_str());
  libRPC_SetParam(&sIn, "strANI", strAni.c_str());
  libRPC_SetParam(&sIn, "strDNIS", strDnis.c_str());
  libRPC_SetParam(&sIn, "strUserData", strUserData.c_str());
  Data sAttached;
  libRPC_InitData(&sAttached);
  libRPC_SetDataVariant(&sAttached, "", 0);
  libRPC_AddParam(&sIn, "vCallAttachedData", &sAttached);
  int nTransaction = m_cServer.FireEvent(psAgent->nClientId, "OnRing", &sIn, 0, kAheadOfAnswer);
  libRPC_FreeParams(&sIn);
  Log("FIRE client=%d tx=%d OnRing(%s)", psAgent->nClientId, nTransaction, strCallId.c_str());
}

// c.nAgent counts non-administrator agents only, in scenario order. The change is stamped at its
// scheduled time rather than now, so keep times follow the schedule.
void CtiSimulator::ApplyLive(const LiveChange& c) {
  if (c.eKind == LiveChange::kWaiting) {
    m_nWaiting = c.nWaiting;
    return;
  }
  // Live agents are the first agents of the scenario, in order.
  int nSeen = 0;
  Agent* psAgent = nullptr;
  for (Agent& a : m_agents) {
    if (a.sAccount.bAdmin) continue;
    if (nSeen++ == c.nAgent) {
      psAgent = &a;
      break;
    }
  }
  // A simulated agent has no connection to tell: only the monitoring sees its changes.
  if (psAgent == nullptr || psAgent->nClientId > 0) return;
  SetState(psAgent, c.nState, m_nStartMs + c.nAtMs);
}

// Each round applies the live schedule, then withdraws overdue rings, serves persons, and finally
// plays the scripted events that are due.
void CtiSimulator::Tick() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::uint64_t nNow = platform::TickMs();
  if (m_pLive)
    for (const LiveChange& c : m_pLive->Advance(nNow - m_nStartMs)) ApplyLive(c);
  WithdrawLateRings(nNow);
  if (m_pLive) ServePersons(nNow);
  // An erased entry leaves i unchanged, because the next entry moves into its place.
  for (size_t i = 0; i < m_pending.size();) {
    if (m_pending[i].nDueMs > nNow) {
      ++i;
      continue;
    }
    ScriptedEvent e = m_pending[i].sEvent;
    m_pending.erase(m_pending.begin() + static_cast<long>(i));
    Agent* a = FindAgent(e.strAgentId);
    if (a == nullptr || a->nClientId <= 0) continue;  // the agent logged out meanwhile
    if (e.eKind == ScriptedEvent::kRing) {
      // The scenario says the state events it wants with its own lines: the ring is OnRing alone.
      Call sCall;
      sCall.strCallId = e.strCallId;
      sCall.strAni = e.strAni;
      sCall.strDnis = e.strDnis;
      sCall.strUserData = e.strUserData;
      // A ring with no timeout of its own uses the scenario's; 0 there means the ring is never
      // withdrawn.
      Ring(a, sCall, e.nRingTimeoutMs.value_or(m_sOptions.scenario.nRingTimeoutMs), false, nNow);
    } else if (e.eKind == ScriptedEvent::kHangup) {
      EndCall(a, "hung up by the scenario", nNow);
    } else {
      SetState(a, e.nState, nNow);
      FireState(a);
    }
  }
}

int CtiSimulator::AgentState(const std::string& strId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Agent* a = FindAgent(strId);
  // An unknown id gives -1.
  return a != nullptr ? a->nState : -1;
}

int CtiSimulator::Waiting() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nWaiting;
}

std::vector<std::string> CtiSimulator::AgentIds() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> ids;
  for (const Agent& a : m_agents)
    if (!a.sAccount.bAdmin) ids.push_back(a.sAccount.strId);
  return ids;
}

}  // namespace ctisim
