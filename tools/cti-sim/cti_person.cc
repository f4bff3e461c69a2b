// The person at a desk, in live mode: an agent a connection logged in as is worked by a person,
// not by the schedule. While ready and free it is offered calls as the simulated agents are
// (OnRing with caller, number dialled and the caller's data, then OnChangeState 7); an answered
// customer or a dialled party hangs up after a while. The calls themselves are cti_calls.cc's.
#include <cstdio>

#include "codepage.h"
#include "cti_simulator.h"

namespace ctisim {
namespace {

constexpr std::uint64_t kOfferAfterMs = 4000;  // ready this long before the next call rings
constexpr std::uint64_t kTalkMinMs = 25000, kTalkMaxMs = 60000;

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

std::uint64_t CtiSimulator::TalkTime() { return kTalkMinMs + m_personRng() % (kTalkMaxMs - kTalkMinMs + 1); }

void CtiSimulator::RingPerson(Agent* psAgent, std::uint64_t nNow) {
  const Caller& c = kCallers[m_personRng() % (sizeof kCallers / sizeof kCallers[0])];
  char szCallId[32];
  std::snprintf(szCallId, sizeof szCallId, "P%s-%04d", psAgent->strExtension.c_str(), ++psAgent->nCalls % 10000);
  Call sCall;
  sCall.strCallId = szCallId;
  sCall.strAni = c.lpAni;
  sCall.strDnis = "1588";
  platform::Utf8ToCp949(std::string(c.lpName) + "~" + c.lpGrade + "~" + c.lpAni, &sCall.strUserData);
  Ring(psAgent, sCall, m_sOptions.scenario.nRingTimeoutMs, true, nNow);
}

void CtiSimulator::ServePersons(std::uint64_t nNow) {
  for (Agent& a : m_agents) {
    if (!IsPerson(a)) continue;
    const Call& c = a.sCall;
    if (c.ePhase == Call::kNone && a.nState == kStateReady && nNow >= a.nStateSinceMs + kOfferAfterMs)
      RingPerson(&a, nNow);
    else if (c.ePhase == Call::kConnected && !c.bHeld && c.nEndsMs != 0 && nNow >= c.nEndsMs)
      EndCall(&a, "the other side hung up", nNow);
  }
}

}  // namespace ctisim
