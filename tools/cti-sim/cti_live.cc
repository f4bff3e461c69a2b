// The live schedule's state machine per agent.
#include "cti_live.h"

#include <algorithm>
#include <cstdio>

namespace ctisim {

namespace {
constexpr std::uint64_t kWaitingStepMs = 5000;
constexpr int kMaxWaiting = 15;
}  // namespace

LiveSchedule::LiveSchedule(unsigned int nSeed, int nAgents, int nInitialWaiting)
    : m_waitingRng(nSeed ^ 0x5eed5eedu), m_nWaiting(nInitialWaiting), m_nNextWaitingMs(kWaitingStepMs) {
  for (int i = 0; i < nAgents; ++i) {
    // Each agent's engine depends only on the seed and its own index, so agent 2 draws the same
    // steps whether there are 3 agents or 30.
    std::seed_seq seq{nSeed, static_cast<unsigned int>(i), 0x71u};
    Agent a;
    a.rng.seed(seq);
    a.nNextMs = Draw(&a.rng, 0, 5000);  // everyone logs in within the first five seconds
    m_agents.push_back(std::move(a));
  }
}

// The engine's raw output only, so that the draws are the same with every standard library.
std::uint64_t LiveSchedule::Draw(std::mt19937* rng, std::uint64_t nMin, std::uint64_t nMax) {
  // Inclusive at both ends: Draw(rng, 0, 99) takes the raw output modulo 100, giving 0 to 99.
  return nMin + (*rng)() % (nMax - nMin + 1);
}

void LiveSchedule::Step(int nIndex, Agent* a, std::vector<LiveChange>* psOut) {
  LiveChange c;
  // The change carries the time the step was due, not the time Advance ran, so late calls still
  // report the same times.
  c.nAtMs = a->nNextMs;
  c.nAgent = nIndex;
  std::uint64_t nStay = 0;
  switch (a->nState) {
    case kStateLogout:
      a->nState = kStateLogin;
      nStay = Draw(&a->rng, 1000, 3000);
      break;
    case kStateLogin:
    case kStateWork:
    case kStateBreak:
    case kStateMeal:
    case kStateRestroom:
    case kStateAway:
      a->nState = kStateReady;
      nStay = Draw(&a->rng, 3000, 20000);
      break;
    case kStateReady: {
      // 0–69 rings (70 %), 70–89 goes on a break of one of four kinds (20 %), 90–99 dials out (10
      // %).
      std::uint64_t nDice = Draw(&a->rng, 0, 99);
      if (nDice < 70) {
        a->nState = kStateRinging;
        c.eKind = LiveChange::kRing;
        char szCallId[32];
        // Index 3 on its 12th call gives "L0300012"; both numbers wrap, at 100 and 100000.
        std::snprintf(szCallId, sizeof szCallId, "L%02d%05d", nIndex % 100, ++a->nCalls % 100000);
        c.strCallId = szCallId;
        nStay = Draw(&a->rng, 2000, 6000);
      } else if (nDice < 90) {
        static const int kBreaks[] = {kStateBreak, kStateMeal, kStateRestroom, kStateAway};
        a->nState = kBreaks[Draw(&a->rng, 0, 3)];
        nStay = Draw(&a->rng, 15000, 90000);
      } else {
        a->nState = kStateOutbound;
        nStay = Draw(&a->rng, 10000, 60000);
      }
      break;
    }
    case kStateRinging:
      a->nState = kStateConsulting;
      nStay = Draw(&a->rng, 10000, 60000);
      break;
    // Reached from consulting or outbound: either call ends in after-call work.
    default:  // a call ends
      a->nState = kStateWork;
      c.eKind = LiveChange::kHangup;
      nStay = Draw(&a->rng, 3000, 10000);
      break;
  }
  c.nState = a->nState;
  // Counted from the due time, so no drift builds up whatever the call rhythm.
  a->nNextMs += nStay;
  psOut->push_back(c);
}

std::vector<LiveChange> LiveSchedule::Advance(std::uint64_t nElapsedMs) {
  std::vector<LiveChange> out;
  for (size_t i = 0; i < m_agents.size(); ++i)
    while (m_agents[i].nNextMs <= nElapsedMs) Step(static_cast<int>(i), &m_agents[i], &out);
  while (m_nNextWaitingMs <= nElapsedMs) {
    // A move of -1, 0 or +1, then held within 0 to kMaxWaiting.
    int nMove = static_cast<int>(Draw(&m_waitingRng, 0, 2)) - 1;
    m_nWaiting = std::clamp(m_nWaiting + nMove, 0, kMaxWaiting);
    LiveChange c;
    c.eKind = LiveChange::kWaiting;
    c.nAtMs = m_nNextWaitingMs;
    c.nWaiting = m_nWaiting;
    out.push_back(c);
    m_nNextWaitingMs += kWaitingStepMs;
  }
  // The waiting change's nAgent of -1 becomes the largest unsigned value, which places it after
  // every agent that shares its time.
  std::stable_sort(out.begin(), out.end(), [](const LiveChange& a, const LiveChange& b) {
    if (a.nAtMs != b.nAtMs) return a.nAtMs < b.nAtMs;
    return static_cast<unsigned>(a.nAgent) < static_cast<unsigned>(b.nAgent);  // -1 (waiting) sorts last
  });
  return out;
}

}  // namespace ctisim
