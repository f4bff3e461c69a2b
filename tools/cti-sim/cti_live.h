// The live mode's schedule: agents that log in, take calls, go on breaks and change state, and
// a waiting-customer count that wanders, all drawn from one seed.
//
// The schedule is a pure function of (seed, agent count, elapsed time): however often or
// seldom Advance is called, the same changes come out with the same times, so a run can be
// replayed and tested.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ctisim {

// Agent state codes the console knows.
enum AgentState {
  kStateLogout = 0,
  kStateLogin = 1,
  kStateReady = 3,
  kStateConsulting = 4,
  kStateTalking = 5,
  kStateRinging = 7,
  kStateOutbound = 8,
  kStateBreak = 11,
  kStateMeal = 12,
  kStateRestroom = 13,
  kStateAway = 14,
  kStateWork = 15,
};

struct LiveChange {
  enum Kind { kState, kRing, kHangup, kWaiting } eKind = kState;
  std::uint64_t nAtMs = 0;  // since the schedule started
  int nAgent = -1;          // index among the live agents; -1 for kWaiting
  int nState = 0;           // the agent's new state (kRing: ringing, kHangup: after-call work)
  int nWaiting = 0;         // kWaiting: the new count
  std::string strCallId;    // kRing
};

class LiveSchedule {
 public:
  LiveSchedule(unsigned int nSeed, int nAgents, int nInitialWaiting);
  // Every change due at or before nElapsedMs that has not been returned yet, in time order
  // (same time: agents in order, the waiting count last).
  std::vector<LiveChange> Advance(std::uint64_t nElapsedMs);

 private:
  struct Agent {
    std::mt19937 rng;
    int nState = kStateLogout;
    std::uint64_t nNextMs = 0;
    int nCalls = 0;
  };
  // Draws the agent's next step after reaching its current state at nNow.
  void Step(int nIndex, Agent* psAgent, std::vector<LiveChange>* psOut);
  std::uint64_t Draw(std::mt19937* rng, std::uint64_t nMin, std::uint64_t nMax);

  std::vector<Agent> m_agents;
  std::mt19937 m_waitingRng;
  int m_nWaiting;
  std::uint64_t m_nNextWaitingMs;
};

}  // namespace ctisim
