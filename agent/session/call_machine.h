// The call panel's phases as one small machine. Everything that can change them goes through
// it: the server's ring and hang-up events, the agent's state events, the desk's own commands
// once they succeed, and the link. Each input answers with the next phase and what the desk
// must do about it (stop the ring sound, keep a missed ring, start or end a call, forget the
// panel's call), so that a ring never outlives its call and a call never outlives the link.
//
// The machine is plain C++ with no clock and no call data: the session keeps those and acts on
// the effects.
#pragma once

namespace desk {

// kEnded: the call is over and its wrap-up (code, note, caller data) is still on the panel.
enum class CallPhase { kIdle, kRinging, kTalking, kHeld, kEnded };

enum class CallInput {
  kRing,          // the server offers a call (RingBegin)
  kServerHangUp,  // the server's hang-up event, not the echo of the desk's own hang-up
  kAnswered,      // the desk's answer succeeded
  kDialled,       // the desk's outbound call succeeded
  kHoldToggled,   // the desk's hold or retrieve succeeded
  kOwnHangUp,     // the desk's hang-up or transfer succeeded
  kInCallState,   // an agent state of a call that is up (talking, outbound, internal)
  kRingState,     // the agent state of a ring
  kFreeState,     // an agent state without a call (logged in, ready, not ready, after-call work)
  kLinkLost,      // the server stopped answering
  kNewSession,    // a sign-in (also the control's own re-login) or a sign-out
  kWrapUpDone,    // the agent closed the ended call's wrap-up
};

enum CallEffect : unsigned {
  kNoEffect = 0,
  kStopRing = 1u << 0,     // stop the ring sound
  kRingMissed = 1u << 1,   // the ring ended unanswered: keep it as missed
  kCallBegins = 1u << 2,   // a call is up; without a ring before it its caller is unknown
  kCallEnds = 1u << 3,     // the call is over: its wrap-up begins
  kCallCleared = 1u << 4,  // the panel forgets its call (an open wrap-up is kept as it stands)
};

struct CallStep {
  CallPhase phase;
  unsigned effects;
};

// The phase after `input` in `phase`, and the effects of that step.
CallStep NextCallStep(CallPhase phase, CallInput input);

// What an agent state code means for the call: false for a code the machine does not know,
// which changes nothing.
bool StateCodeInput(int code, CallInput* input);

}  // namespace desk
