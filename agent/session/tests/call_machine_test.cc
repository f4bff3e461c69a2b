// The call machine through every input in every phase: the whole table as the desk must
// behave, then the rules the table must keep whatever it is changed to.
#include <gtest/gtest.h>

#include <array>

#include "session/call_machine.h"

namespace desk {
namespace {

using P = CallPhase;
using I = CallInput;

constexpr std::array<I, 12> kInputs = {I::kRing,        I::kServerHangUp, I::kAnswered,  I::kDialled,
                                       I::kHoldToggled, I::kOwnHangUp,    I::kInCallState, I::kRingState,
                                       I::kFreeState,   I::kLinkLost,     I::kNewSession,  I::kWrapUpDone};
constexpr std::array<P, 5> kPhases = {P::kIdle, P::kRinging, P::kTalking, P::kHeld, P::kEnded};

const char* Name(P p) {
  static const char* const names[] = {"idle", "ringing", "talking", "held", "ended"};
  return names[static_cast<int>(p)];
}
const char* Name(I i) {
  static const char* const names[] = {"ring",       "server hang-up", "answered",  "dialled",
                                      "hold",       "own hang-up",    "in-call state", "ring state",
                                      "free state", "link lost",      "new session", "wrap-up done"};
  return names[static_cast<int>(i)];
}

constexpr unsigned S = kStopRing, M = kRingMissed, B = kCallBegins, E = kCallEnds, C = kCallCleared;

// One row per phase, one column per input in the order of kInputs.
struct Row {
  P from;
  std::array<CallStep, 12> to;
};

const Row kTable[] = {
    {P::kIdle,
     {{{P::kRinging, 0}, {P::kIdle, 0}, {P::kIdle, 0}, {P::kTalking, B}, {P::kIdle, 0}, {P::kIdle, 0},
       {P::kTalking, B}, {P::kIdle, 0}, {P::kIdle, 0}, {P::kIdle, 0}, {P::kIdle, 0}, {P::kIdle, 0}}}},
    {P::kRinging,
     {{{P::kRinging, M}, {P::kIdle, S | M | C}, {P::kTalking, B}, {P::kRinging, 0}, {P::kRinging, 0},
       {P::kIdle, S | M | C}, {P::kTalking, S | B}, {P::kRinging, 0}, {P::kIdle, S | M | C},
       {P::kIdle, S | M | C}, {P::kIdle, S | M | C}, {P::kRinging, 0}}}},
    {P::kTalking,
     {{{P::kRinging, E | C}, {P::kEnded, E}, {P::kTalking, 0}, {P::kTalking, 0}, {P::kHeld, 0}, {P::kEnded, E},
       {P::kTalking, 0}, {P::kTalking, 0}, {P::kEnded, E}, {P::kIdle, E | C}, {P::kIdle, E | C},
       {P::kTalking, 0}}}},
    {P::kHeld,
     {{{P::kRinging, E | C}, {P::kEnded, E}, {P::kHeld, 0}, {P::kHeld, 0}, {P::kTalking, 0}, {P::kEnded, E},
       {P::kHeld, 0}, {P::kHeld, 0}, {P::kEnded, E}, {P::kIdle, E | C}, {P::kIdle, E | C}, {P::kHeld, 0}}}},
    {P::kEnded,
     {{{P::kRinging, C}, {P::kEnded, 0}, {P::kEnded, 0}, {P::kTalking, C | B}, {P::kEnded, 0}, {P::kEnded, 0},
       {P::kTalking, C | B}, {P::kEnded, 0}, {P::kEnded, 0}, {P::kEnded, 0}, {P::kIdle, C}, {P::kIdle, C}}}},
};

TEST(CallMachineTest, EveryInputInEveryPhase) {
  for (const Row& row : kTable) {
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
      const CallStep got = NextCallStep(row.from, kInputs[i]);
      EXPECT_EQ(got.phase, row.to[i].phase) << Name(row.from) << " + " << Name(kInputs[i]) << " -> " << Name(got.phase);
      EXPECT_EQ(got.effects, row.to[i].effects) << Name(row.from) << " + " << Name(kInputs[i]);
    }
  }
}

// Rules of the panel that hold for every step, so that a later change of the table cannot
// bring back a ring that outlives its call or a call that outlives the link.
TEST(CallMachineTest, NoRingOrCallOutlivesWhatEndsIt) {
  for (P from : kPhases) {
    for (I in : kInputs) {
      const CallStep s = NextCallStep(from, in);
      const auto at = std::string(Name(from)) + " + " + Name(in);
      // Leaving a ring other than into a call stops its sound and keeps it as missed.
      if (from == P::kRinging && s.phase != P::kRinging && s.phase != P::kTalking) {
        EXPECT_TRUE(s.effects & kStopRing) << at;
        EXPECT_TRUE(s.effects & kRingMissed) << at;
      }
      // Into a call other than by the desk's own answer, the control's ring must be stopped.
      if (from == P::kRinging && s.phase == P::kTalking && in != I::kAnswered) {
        EXPECT_TRUE(s.effects & kStopRing) << at;
      }
      // A lost link or a new login leaves no ring and no call up.
      if (in == I::kLinkLost || in == I::kNewSession) {
        EXPECT_TRUE(s.phase == P::kIdle || (s.phase == P::kEnded && in == I::kLinkLost)) << at;
      }
      // A state that says there is no call leaves no ring and no call up.
      if (in == I::kFreeState) {
        EXPECT_TRUE(s.phase == P::kIdle || s.phase == P::kEnded) << at;
      }
      // A state that says a call is up shows one, with or without a ring before it.
      if (in == I::kInCallState) {
        EXPECT_TRUE(s.phase == P::kTalking || s.phase == P::kHeld) << at;
      }
      // A call begins only into talking, ends only from talking or held, and every call that
      // was up and is no longer ends.
      if (s.effects & kCallBegins) {
        EXPECT_EQ(s.phase, P::kTalking) << at;
      }
      const bool wasUp = from == P::kTalking || from == P::kHeld;
      const bool isUp = s.phase == P::kTalking || s.phase == P::kHeld;
      EXPECT_EQ(bool(s.effects & kCallEnds), wasUp && !isUp) << at;
      // Only a ring can be missed, and only a ring's sound stopped.
      if (s.effects & (kRingMissed | kStopRing)) {
        EXPECT_EQ(from, P::kRinging) << at;
      }
    }
  }
}

TEST(CallMachineTest, StateCodesSayWhetherACallIsUp) {
  struct Case {
    int code;
    bool known;
    I input;
  };
  const Case cases[] = {
      {0, true, I::kFreeState},    {1, true, I::kFreeState},    {3, true, I::kFreeState},
      {4, true, I::kInCallState},  {5, true, I::kInCallState},  {6, true, I::kInCallState},
      {7, true, I::kRingState},    {8, true, I::kInCallState},  {11, true, I::kFreeState},
      {15, true, I::kFreeState},   {18, true, I::kFreeState},   {21, true, I::kInCallState},
      {24, true, I::kInCallState}, {31, true, I::kFreeState},   {9, false, I::kFreeState},
      {32, false, I::kFreeState},  {-1, false, I::kFreeState},  {1180, false, I::kFreeState},
  };
  for (const Case& c : cases) {
    I got = I::kWrapUpDone;
    EXPECT_EQ(StateCodeInput(c.code, &got), c.known) << c.code;
    if (c.known) {
      EXPECT_EQ(got, c.input) << c.code;
    }
  }
}

}  // namespace
}  // namespace desk
