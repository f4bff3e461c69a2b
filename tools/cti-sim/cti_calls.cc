// The calls of the agents that connections are logged in as, in every mode. A ring waits for
// its answer for the scenario's ring time and is then withdrawn; an answered or dialled call
// lasts until the agent, the scenario or (live mode) the other side hangs up, or the agent
// transfers it. The agent's state is kept apart from its call, as a CTI server keeps it: when a
// call ends, an agent still in a call state goes to ready (a ring nobody took) or to the
// after-call state, and hears of it with OnChangeState after the OnHangup; an agent that has
// already chosen another state keeps it.
#include <cstdlib>

#include "cti_simulator.h"

namespace ctisim {
namespace {

std::string Text(Params* psIn, const char* lpName) {
  int nStatus = 0, nLength = 0;
  char* lpText = libRPC_GetParamString(psIn, lpName, &nLength, &nStatus);
  return nStatus == 1 && lpText != nullptr ? std::string(lpText, static_cast<size_t>(nLength)) : std::string();
}

bool InCallState(int nState) {
  return nState == kStateRinging || nState == kStateConsulting || nState == kStateTalking ||
         nState == kStateOutbound;
}

}  // namespace

int CtiSimulator::AfterCallState(const Agent& a) const {
  return a.sAccount.nAfterCallState.value_or(m_sOptions.scenario.nAfterCallState);
}

void CtiSimulator::Ring(Agent* psAgent, const Call& sCall, int nTimeoutMs, bool bStateEvent, std::uint64_t nNow) {
  psAgent->sCall = sCall;
  psAgent->sCall.ePhase = Call::kRinging;
  psAgent->sCall.bHeld = false;
  psAgent->sCall.nEndsMs = 0;
  psAgent->sCall.nRingEndsMs = nTimeoutMs > 0 ? nNow + static_cast<std::uint64_t>(nTimeoutMs) : 0;
  SetState(psAgent, kStateRinging, nNow);
  FireRing(psAgent, sCall.strCallId, sCall.strAni, sCall.strDnis, sCall.strUserData);
  if (bStateEvent) FireState(psAgent);
}

void CtiSimulator::EndCall(Agent* psAgent, const char* lpWhy, std::uint64_t nNow) {
  Log("CALL %s %s: %s", psAgent->sAccount.strId.c_str(), psAgent->sCall.strCallId.c_str(), lpWhy);
  psAgent->sCall = Call();
  FireSimple(psAgent, "OnHangup");
  int nNext;
  if (psAgent->nState == kStateRinging)
    nNext = kStateReady;  // nobody took the ring: ready for the next one
  else if (InCallState(psAgent->nState))
    nNext = AfterCallState(*psAgent);
  else
    return;  // the agent already left the call's state for one of its choosing
  SetState(psAgent, nNext, nNow);
  FireState(psAgent);
}

void CtiSimulator::WithdrawLateRings(std::uint64_t nNow) {
  for (Agent& a : m_agents) {
    if (a.sCall.ePhase != Call::kRinging || a.sCall.nRingEndsMs == 0 || nNow < a.sCall.nRingEndsMs) continue;
    EndCall(&a, "not answered in time, withdrawn", nNow);
  }
}

void CtiSimulator::HandOver(Agent* psAgent, const std::string& strTarget, std::uint64_t nNow) {
  Agent* psTarget = FindAgentByTarget(strTarget);
  if (psTarget == nullptr || psTarget == psAgent) return;
  if (psTarget->nClientId > 0) {
    // A colleague at a desk is rung with the caller's data, when free to take it.
    if (psTarget->nState == kStateReady && psTarget->sCall.ePhase == Call::kNone)
      Ring(psTarget, psAgent->sCall, m_sOptions.scenario.nRingTimeoutMs, true, nNow);
  } else if (psTarget->nState != kStateLogout) {
    // A simulated colleague has no connection to ring: it is on the call at once.
    SetState(psTarget, kStateConsulting, nNow);
  }
}

void CtiSimulator::CallCommand(Agent* a, const std::string& strMethod, Params* psIn, std::uint64_t nNow) {
  Call& c = a->sCall;
  if (strMethod == "ChangeState") {
    SetState(a, std::atoi(Text(psIn, "strStateCode").c_str()), nNow);
    FireState(a);
  } else if (strMethod == "Answer") {
    if (c.ePhase != Call::kRinging) return;
    c.ePhase = Call::kConnected;
    c.nRingEndsMs = 0;
    c.nEndsMs = IsPerson(*a) ? nNow + TalkTime() : 0;
    SetState(a, kStateConsulting, nNow);
    FireState(a);
  } else if (strMethod == "Hold") {
    if (c.ePhase != Call::kConnected) return;
    c.bHeld = !c.bHeld;
    // The customer waits while held: the call's remaining time starts again on retrieval.
    if (!c.bHeld && IsPerson(*a)) c.nEndsMs = nNow + TalkTime();
    Log("CALL %s %s %s", a->sAccount.strId.c_str(), c.bHeld ? "holds" : "retrieves", c.strCallId.c_str());
  } else if (strMethod == "Hangup") {
    if (c.ePhase == Call::kRinging) EndCall(a, "refused by the agent", nNow);
    else if (c.ePhase == Call::kConnected) EndCall(a, "hung up by the agent", nNow);
  } else if (strMethod == "MakeCall" || strMethod == "MakeCallEx") {
    std::string strTarget = Text(psIn, "strTarget");
    if (strTarget.empty()) strTarget = Text(psIn, "strExtension");  // MakeCall
    Call sOut;
    sOut.ePhase = Call::kConnected;
    sOut.strCallId = "O" + a->strExtension + "-" + std::to_string(++a->nCalls % 10000);
    sOut.strDnis = strTarget;
    sOut.nEndsMs = IsPerson(*a) ? nNow + TalkTime() : 0;
    c = sOut;
    SetState(a, kStateTalking, nNow);
    FireState(a);
  } else if (strMethod == "Transfer" || strMethod == "TransferEx" || strMethod == "Conference" ||
             strMethod == "ConferenceEx") {
    if (c.ePhase != Call::kConnected) return;
    std::string strTarget = Text(psIn, "strTarget");
    if (strTarget.empty()) strTarget = Text(psIn, "strExtension");  // Transfer and Conference
    HandOver(a, strTarget, nNow);
    if (strMethod.rfind("Transfer", 0) == 0) EndCall(a, ("transferred to " + strTarget).c_str(), nNow);
  }
}

}  // namespace ctisim
