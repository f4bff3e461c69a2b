// What the simulator answers: logins, the login properties, queue figures, agent lists, the
// administrator's monitoring records, and the call and state commands.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "codepage.h"
#include "cti_records.h"
#include "cti_simulator.h"

namespace ctisim {

namespace {

std::string Param(Params* psIn, const char* lpName) {
  int nStatus = 0;
  int nLength = 0;
  char* lpText = libRPC_GetParamString(psIn, lpName, &nLength, &nStatus);
  return nStatus == 1 && lpText != nullptr ? std::string(lpText, static_cast<size_t>(nLength)) : std::string();
}

// The inputs of a request as " name=[value]" each, in the order they came: a tester reads in the
// log what a client sent. Texts arrive in CP949 and are shown in UTF-8; the password of a login
// never passes through here.
std::string InputsText(const Params* psIn) {
  std::string strText;
  for (int i = 0; psIn != nullptr && i < psIn->nCount; ++i) {
    const ParamInfo& p = psIn->psParamList[i];
    std::string strValue;
    if (p.sData.nType == RPC_TYPE_STRING && p.sData.value.p != nullptr) {
      const std::string_view raw(static_cast<const char*>(p.sData.value.p),
                                 static_cast<size_t>(p.sData.nSize > 0 ? p.sData.nSize : 0));
      const std::string_view text = raw.substr(0, raw.find('\0'));
      if (!platform::Cp949ToUtf8(text, &strValue)) strValue = "(not CP949)";
    } else if (p.sData.nType == RPC_TYPE_INT) {
      strValue = std::to_string(p.sData.value.i);
    } else {
      strValue = "(type " + std::to_string(p.sData.nType) + ")";
    }
    strText += " " + std::string(p.szName) + "=[" + strValue + "]";
  }
  return strText;
}

// The int a method returns travels twice: as the return value and as the reply's result.
int Answer(Data* psReturn, int nCode) {
  libRPC_SetDataInt(psReturn, nCode);
  return nCode;
}

std::string NowText() {
  platform::LocalTime t = platform::LocalNow();
  char szText[96];
  std::snprintf(szText, sizeof szText, "%04d-%02d-%02d %02d:%02d:%02d", t.tm.tm_year + 1900, t.tm.tm_mon + 1,
                t.tm.tm_mday, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
  return szText;
}

bool InGroup(const Account& a, const std::string& strGroup) {
  return !a.bAdmin && (strGroup.empty() || a.strGroupId == strGroup);
}

}  // namespace

int CtiSimulator::LoggedInCount(const std::string& strGroup) {
  int n = 0;
  for (const Agent& a : m_agents) n += InGroup(a.sAccount, strGroup) && a.nState != kStateLogout ? 1 : 0;
  return n;
}

int CtiSimulator::ReadyCount(const std::string& strGroup) {
  int n = 0;
  for (const Agent& a : m_agents) n += InGroup(a.sAccount, strGroup) && a.nState == kStateReady ? 1 : 0;
  return n;
}

// Checks run in order, with later ones overriding earlier ones. An unknown id, the wrong kind of
// account or a wrong password gives kLoginFailed. A nonzero nLoginFailCode replaces that result
// even when the password is right. An account held by another connection gives kAlreadyLoggedIn.
// The third check is reached only with nCode 1, which already implies that the account exists.
int CtiSimulator::Login(const rpcserver::Request& sRequest, Params* psIn, bool bAdmin) {
  std::string strId = Param(psIn, "strID");
  std::string strPassword = Param(psIn, "strPassword");
  std::string strExtension = Param(psIn, "strExtension");
  Agent* a = FindAgent(strId);
  int nCode = 1;
  if (a == nullptr || a->sAccount.bAdmin != bAdmin || a->sAccount.strPassword != strPassword) nCode = kLoginFailed;
  if (a != nullptr && a->sAccount.nLoginFailCode != 0) nCode = a->sAccount.nLoginFailCode;
  if (nCode == 1 && a->nClientId > 0 && a->nClientId != sRequest.nClientId) nCode = kAlreadyLoggedIn;
  if (nCode == 1) {
    // A connection is one login: a second login on it replaces the first.
    if (Agent* psOld = AgentOfClient(sRequest.nClientId); psOld != nullptr && psOld != a) LogOut(psOld);
    // A repeated login on the same connection skips TakeOver, so the agent keeps its state and
    // call. Only a new connection resets them to the login state.
    std::uint64_t nNow = platform::TickMs();
    if (a->nClientId != sRequest.nClientId) TakeOver(a, sRequest.nClientId, nNow);
    // The login properties show the stored time of the previous login, or now on the first one.
    // The stored time then becomes now, so the next login shows this one.
    a->strShownLastLogin = a->sAccount.strLastLogin.empty() ? NowText() : a->sAccount.strLastLogin;
    a->sAccount.strLastLogin = NowText();
    // An empty extension in the request keeps the one the agent already has.
    if (!strExtension.empty()) a->strExtension = strExtension;
    // Each login restarts the agent's script. Its queued events are dropped, then queued again
    // with delays counted from now; a delay of 3000 at tick 50000 falls due at 50000 + 3000 =
    // 53000.
    std::erase_if(m_pending, [a](const PendingEvent& e) { return e.sEvent.strAgentId == a->sAccount.strId; });
    for (const ScriptedEvent& e : m_sOptions.scenario.events)
      if (e.strAgentId == a->sAccount.strId) m_pending.push_back({nNow + static_cast<std::uint64_t>(e.nDelayMs), e});
    m_cServer.FireEvent(sRequest.nClientId, "OnLoginOk", nullptr, 0);
  } else {
    Params sEvent;
    libRPC_InitParams(&sEvent);
    libRPC_SetParam(&sEvent, "iErrorCode", nCode);
    // Ahead of the answer: a client closes its session on a refused login, and reads the event
    // only while it still waits for that answer.
    m_cServer.FireEvent(sRequest.nClientId, "OnLoginFail", &sEvent, 0, true);
    libRPC_FreeParams(&sEvent);
  }
  // The log line names the id and extension but never the password.
  Log("%s id=[%s] extension=[%s] -> %d", bAdmin ? "AdminLogin" : "Login", strId.c_str(), strExtension.c_str(), nCode);
  return nCode;
}

void CtiSimulator::RegisterHandlers() {
  // Login and AdminLogin share one handler; bAdmin must match the account's own flag, so an
  // administrator cannot use Login or the reverse.
  for (bool bAdmin : {false, true}) {
    m_cServer.OnMethod(bAdmin ? "AdminLogin" : "Login",
                       [this, bAdmin](const rpcserver::Request& sRequest, Params* psIn, Data* psReturn, Params*) {
                         std::lock_guard<std::mutex> lock(m_mutex);
                         return Answer(psReturn, Login(sRequest, psIn, bAdmin));
                       });
  }

  using Field = std::string (*)(const Agent&);
  // Captureless lambdas convert to plain function pointers, so one table drives every text
  // property.
  static const std::pair<const char*, Field> kTexts[] = {
      {"SATTR_AGENT_ID", [](const Agent& a) { return a.sAccount.strId; }},
      {"SATTR_AGENT_NAME", [](const Agent& a) { return a.sAccount.strName; }},
      {"SATTR_GROUP_ID", [](const Agent& a) { return a.sAccount.strGroupId; }},
      {"SATTR_GROUP_NAME", [](const Agent& a) { return a.sAccount.strGroupName; }},
      {"SATTR_LAST_LOGIN_TIME", [](const Agent& a) { return a.strShownLastLogin; }},
  };
  for (const auto& entry : kTexts) {
    Field pfnField = entry.second;
    m_cServer.OnPropertyGet(entry.first, [this, pfnField](const rpcserver::Request& sRequest, Data* psValue) {
      std::lock_guard<std::mutex> lock(m_mutex);
      Agent* a = AgentOfClient(sRequest.nClientId);
      // Without a login on this connection the property is an empty string and the result is
      // kNotLoggedIn.
      libRPC_SetDataString(psValue, a != nullptr ? pfnField(*a).c_str() : "");
      return a != nullptr ? 1 : kNotLoggedIn;
    });
  }

  // No login is required here, and the figures cover every group. The agent count leaves
  // administrators out.
  m_cServer.OnPropertyGet("VATTR_QUEUE_SIMPLE_INFO_V1", [this](const rpcserver::Request&, Data* psValue) {
    std::lock_guard<std::mutex> lock(m_mutex);
    cti::VATTR_QUEUE_SIMPLE_INFO_V1 sInfo{};
    int nAgents = 0;
    for (const Agent& a : m_agents) nAgents += a.sAccount.bAdmin ? 0 : 1;
    cti::PutLE32(sInfo.acFigures[cti::kQueueAgentCount], nAgents);
    cti::PutLE32(sInfo.acFigures[cti::kQueueLoginCount], LoggedInCount(""));
    cti::PutLE32(sInfo.acFigures[cti::kQueueReadyCount], ReadyCount(""));
    cti::PutLE32(sInfo.acFigures[cti::kQueueCount], m_nWaiting);
    cti::PutLE32(sInfo.acFigures[cti::kQueueHighPriorityCount], m_sOptions.scenario.nHighPriority);
    // The ten time levels sit in consecutive figure slots starting at kQueueTimeLevel1.
    for (int i = 0; i < 10; ++i)
      cti::PutLE32(sInfo.acFigures[cti::kQueueTimeLevel1 + i], m_sOptions.scenario.anTimeLevels[i]);
    libRPC_SetDataVariant(psValue, &sInfo, sizeof sInfo);
    return 1;
  });

  m_cServer.OnMethod("GetAgentList", [this](const rpcserver::Request& sRequest, Params* psIn, Data* psReturn,
                                            Params* psOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both list methods answer kNotLoggedIn before reading any input when the connection has no
    // login.
    if (AgentOfClient(sRequest.nClientId) == nullptr) return Answer(psReturn, kNotLoggedIn);
    std::string strGroup = Param(psIn, "strGroupID");
    // A nonzero iIsLogined leaves out agents in the logout state; an empty strGroupID keeps every
    // group.
    bool bLoggedInOnly = libRPC_GetParamInt(psIn, "iIsLogined", nullptr) != 0;
    std::vector<cti::S_AGENT_INFO_V1> records;
    for (const Agent& a : m_agents) {
      if (!InGroup(a.sAccount, strGroup) || (bLoggedInOnly && a.nState == kStateLogout)) continue;
      cti::S_AGENT_INFO_V1 r{};
      cti::PutText(r.szAgentID, sizeof r.szAgentID, a.sAccount.strId);
      cti::PutText(r.szAgentName, sizeof r.szAgentName, a.sAccount.strName);
      cti::PutText(r.szGroupID, sizeof r.szGroupID, a.sAccount.strGroupId);
      cti::PutText(r.szGroupName, sizeof r.szGroupName, a.sAccount.strGroupName);
      cti::PutText(r.szExtension, sizeof r.szExtension, a.strExtension);
      cti::PutLE16(r.acState, static_cast<std::int16_t>(a.nState));
      records.push_back(r);
    }
    // The count goes out as its own parameter and the records as one packed variant. With no match
    // the count is 0 and the variant is empty.
    libRPC_SetParam(psOut, "iNumOfList", static_cast<int>(records.size()));
    Data sList;
    libRPC_InitData(&sList);
    libRPC_SetDataVariant(&sList, records.data(), static_cast<int>(records.size() * sizeof(cti::S_AGENT_INFO_V1)));
    libRPC_AddParam(psOut, "varAgentList", &sList);
    Log("GetAgentList%s -> 1 (%zu records)", InputsText(psIn).c_str(), records.size());
    return Answer(psReturn, 1);
  });

  m_cServer.OnMethod("AdminGetAgentStateAll", [this](const rpcserver::Request& sRequest, Params* psIn,
                                                     Data* psReturn, Params* psOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AgentOfClient(sRequest.nClientId) == nullptr) return Answer(psReturn, kNotLoggedIn);
    std::string strGroup = Param(psIn, "strGroupID");
    std::uint64_t nNow = platform::TickMs();
    // The first record is a summary rather than an agent. Its extension holds the logged-in count
    // as text, its current state the ready count, and its keep time the waiting count. iNumOfList
    // is therefore always the number of matching agents plus one.
    std::vector<cti::S_ADMIN_GET_AGENT_STATE_V1> records(1);
    cti::S_ADMIN_GET_AGENT_STATE_V1& sSummary = records[0];
    std::memset(&sSummary, 0, sizeof sSummary);
    cti::PutText(sSummary.szAgentID, sizeof sSummary.szAgentID, cti::kAdminSummaryID);
    cti::PutText(sSummary.szExtension, sizeof sSummary.szExtension, std::to_string(LoggedInCount(strGroup)));
    cti::PutLE32(sSummary.acCurrentState, ReadyCount(strGroup));
    cti::PutLE32(sSummary.acStateKeepTime, m_nWaiting);
    for (const Agent& a : m_agents) {
      if (!InGroup(a.sAccount, strGroup)) continue;
      cti::S_ADMIN_GET_AGENT_STATE_V1 r{};
      cti::PutText(r.szAgentID, sizeof r.szAgentID, a.sAccount.strId);
      cti::PutText(r.szExtension, sizeof r.szExtension, a.strExtension);
      cti::PutLE32(r.acCurrentState, a.nState);
      // The keep time is whole seconds in the current state: a state set at 10000 read at 12500
      // gives 2. It is 0 when no state was ever set or the clock reads earlier.
      std::uint64_t nKeep = a.nStateSinceMs == 0 || nNow < a.nStateSinceMs ? 0 : (nNow - a.nStateSinceMs) / 1000;
      cti::PutLE32(r.acStateKeepTime, static_cast<std::int32_t>(nKeep));
      records.push_back(r);
    }
    libRPC_SetParam(psOut, "iNumOfList", static_cast<int>(records.size()));
    Data sList;
    libRPC_InitData(&sList);
    libRPC_SetDataVariant(&sList, records.data(),
                          static_cast<int>(records.size() * sizeof(cti::S_ADMIN_GET_AGENT_STATE_V1)));
    libRPC_AddParam(psOut, "varAgentList", &sList);
    Log("AdminGetAgentStateAll%s -> 1 (%zu records)", InputsText(psIn).c_str(), records.size());
    return Answer(psReturn, 1);
  });
}

// A result configured for the method wins over the login check. With "Hangup" set to 5, even a
// connection without a login gets 5. The command acts on the call only when the code is at least 1
// and an agent is logged in, so a configured 0 or negative code refuses it without effect.
int CtiSimulator::Command(const rpcserver::Request& sRequest, Params* psIn) {
  std::string strMethod = sRequest.lpName;
  Agent* a = AgentOfClient(sRequest.nClientId);
  auto it = m_sOptions.scenario.methodResults.find(strMethod);
  int nCode = it != m_sOptions.scenario.methodResults.end() ? it->second : a != nullptr ? 1 : kNotLoggedIn;
  if (nCode >= 1 && a != nullptr) CallCommand(a, strMethod, psIn, platform::TickMs());
  Log("%s%s -> %d", strMethod.c_str(), InputsText(psIn).c_str(), nCode);
  return nCode;
}

void CtiSimulator::RegisterCommands() {
  // Every command shares one handler; Command tells them apart by the request's method name.
  static const char* const kCommands[] = {"ChangeState", "Answer",     "Hold",         "Mute",     "Hangup",
                                          "PlayDTMF",    "Transfer",   "TransferEx",   "Conference", "ConferenceEx",
                                          "SetCallerID", "MakeCall",   "MakeCallEx",   "UpdateQuery"};
  for (const char* lpName : kCommands) {
    m_cServer.OnMethod(lpName, [this](const rpcserver::Request& sRequest, Params* psIn, Data* psReturn, Params*) {
      std::lock_guard<std::mutex> lock(m_mutex);
      return Answer(psReturn, Command(sRequest, psIn));
    });
  }
}

}  // namespace ctisim
