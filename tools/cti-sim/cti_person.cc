// The person at a desk, in live mode: an agent whose connection sends commands is worked by a
// person, not by the schedule. While ready it is offered calls as the simulated agents are
// (OnRing with caller, number dialled and the caller's data); a ring nobody answers goes to
// another agent after kRingTimeoutMs; an answered customer hangs up after a while; holds,
// transfers and conferences change the states the administrator's monitoring reports.
#include <cstdio>
#include <cstdlib>

#include "codepage.h"
#include "cti_simulator.h"

namespace ctisim {
namespace {

constexpr std::uint64_t kOfferAfterMs = 4000;     // ready this long before the next call rings
constexpr std::uint64_t kRingTimeoutMs = 20000;   // then the call goes to another agent
constexpr std::uint64_t kTalkMinMs = 25000, kTalkMaxMs = 60000;

std::string Text(Params* psIn, const char* lpName) {
  int nStatus = 0, nLength = 0;
  char* lpText = libRPC_GetParamString(psIn, lpName, &nLength, &nStatus);
  return nStatus == 1 && lpText != nullptr ? std::string(lpText, static_cast<size_t>(nLength)) : std::string();
}

struct Caller {
  const char* lpName;  // UTF-8
  const char* lpAni;
  const char* lpGrade;
};
const Caller kCallers[] = {
    {"홍길동", "0212345678", "VIP"},   {"김영희", "01055501234", "일반"}, {"이철수", "0317778888", "신규"},
    {"박민지", "01099990000", "VIP"},  {"최지우", "0515551212", "일반"}, {"정하늘", "01033334444", "해지상담"},
};

}  // namespace

CtiSimulator::Agent* CtiSimulator::FindAgentByTarget(const std::string& strTarget) {
  for (Agent& a : m_agents)
    if (!a.sAccount.bAdmin && (a.strExtension == strTarget || a.sAccount.strId == strTarget)) return &a;
  return nullptr;
}

void CtiSimulator::RingPerson(Agent* psAgent, std::uint64_t nNow) {
  const Caller& c = kCallers[m_personRng() % (sizeof kCallers / sizeof kCallers[0])];
  char szCallId[32];
  std::snprintf(szCallId, sizeof szCallId, "P%s-%04d", psAgent->strExtension.c_str(), ++psAgent->nPersonCalls % 10000);
  std::string strData;
  platform::Utf8ToCp949(std::string(c.lpName) + "~" + c.lpGrade + "~" + c.lpAni, &strData);
  psAgent->strCallId = szCallId;
  psAgent->nRingSinceMs = nNow;
  psAgent->bHeld = false;
  SetState(psAgent, kStateRinging, nNow);
  FireRing(psAgent, szCallId, c.lpAni, "1588", strData);
  FireState(psAgent);
}

void CtiSimulator::ServePersons(std::uint64_t nNow) {
  for (Agent& a : m_agents) {
    if (!a.bPerson || a.nClientId <= 0) continue;
    if (a.nState == kStateReady && nNow >= a.nStateSinceMs + kOfferAfterMs) {
      RingPerson(&a, nNow);
    } else if (a.nState == kStateRinging && nNow >= a.nRingSinceMs + kRingTimeoutMs) {
      Log("PERSON %s did not answer %s: the call goes to another agent", a.sAccount.strId.c_str(),
          a.strCallId.c_str());
      a.strCallId.clear();
      SetState(&a, kStateReady, nNow);
      FireSimple(&a, "OnHangup");
      FireState(&a);
    } else if ((a.nState == kStateConsulting || a.nState == kStateTalking) && !a.bHeld && a.nCallEndsMs != 0 &&
               nNow >= a.nCallEndsMs) {
      Log("PERSON %s: the other side hung up %s", a.sAccount.strId.c_str(), a.strCallId.c_str());
      a.strCallId.clear();
      a.nCallEndsMs = 0;
      SetState(&a, kStateReady, nNow);
      FireSimple(&a, "OnHangup");
      FireState(&a);
    }
  }
}

void CtiSimulator::PersonCommand(Agent* a, const std::string& strMethod, Params* psIn, std::uint64_t nNow) {
  auto talkFor = [this] { return kTalkMinMs + m_personRng() % (kTalkMaxMs - kTalkMinMs + 1); };
  if (strMethod == "ChangeState") {
    SetState(a, std::atoi(Text(psIn, "strStateCode").c_str()), nNow);
    FireState(a);
  } else if (strMethod == "Answer") {
    if (a->nState != kStateRinging) return;
    a->nCallEndsMs = nNow + talkFor();
    SetState(a, kStateConsulting, nNow);
    FireState(a);
  } else if (strMethod == "Hold") {
    a->bHeld = !a->bHeld;
    // The customer waits while held: the call's remaining time starts again on retrieval.
    if (!a->bHeld && a->nCallEndsMs != 0) a->nCallEndsMs = nNow + talkFor();
    Log("PERSON %s %s %s", a->sAccount.strId.c_str(), a->bHeld ? "holds" : "retrieves", a->strCallId.c_str());
  } else if (strMethod == "Hangup") {
    a->strCallId.clear();
    a->nCallEndsMs = 0;
    a->bHeld = false;
    SetState(a, kStateReady, nNow);
    FireSimple(a, "OnHangup");
    FireState(a);
  } else if (strMethod == "MakeCall" || strMethod == "MakeCallEx") {
    a->nCallEndsMs = nNow + talkFor();
    a->bHeld = false;
    SetState(a, kStateTalking, nNow);
    FireState(a);
  } else if (strMethod == "Transfer" || strMethod == "TransferEx" || strMethod == "Conference" ||
             strMethod == "ConferenceEx") {
    const bool bConference = strMethod.rfind("Conference", 0) == 0;
    std::string strTarget = Text(psIn, "strTarget");
    if (strTarget.empty()) strTarget = Text(psIn, "strExtension");  // Transfer and Conference
    Agent* psTarget = FindAgentByTarget(strTarget);
    if (psTarget != nullptr && psTarget != a) {
      if (psTarget->bPerson && psTarget->nClientId > 0 && psTarget->nState == kStateReady && !bConference) {
        RingPerson(psTarget, nNow);
      } else {
        psTarget->nCallEndsMs = nNow + talkFor();
        SetState(psTarget, kStateConsulting, nNow);
        FireState(psTarget);
      }
    }
    if (!bConference) {
      a->strCallId.clear();
      a->nCallEndsMs = 0;
      a->bHeld = false;
      SetState(a, kStateReady, nNow);
      FireSimple(a, "OnHangup");
      FireState(a);
    }
  }
}

}  // namespace ctisim
