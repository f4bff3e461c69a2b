#include "session/call_machine.h"

namespace desk {
namespace {

CallStep FromIdle(CallInput in) {
  switch (in) {
    case CallInput::kRing: return {CallPhase::kRinging, kNoEffect};
    case CallInput::kDialled:
    case CallInput::kInCallState: return {CallPhase::kTalking, kCallBegins};
    default: return {CallPhase::kIdle, kNoEffect};
  }
}

CallStep FromRinging(CallInput in) {
  switch (in) {
    // A second offer replaces the first, which nobody took.
    case CallInput::kRing: return {CallPhase::kRinging, kRingMissed};
    // The control stops its own ring on a successful answer.
    case CallInput::kAnswered: return {CallPhase::kTalking, kCallBegins};
    // Answered on the telephone set itself: the ring's caller is the call's.
    case CallInput::kInCallState: return {CallPhase::kTalking, kStopRing | kCallBegins};
    case CallInput::kServerHangUp:
    case CallInput::kOwnHangUp:
    case CallInput::kFreeState: return {CallPhase::kIdle, kStopRing | kRingMissed | kCallCleared};
    case CallInput::kLinkLost:
    case CallInput::kNewSession: return {CallPhase::kIdle, kStopRing | kRingMissed | kCallCleared};
    default: return {CallPhase::kRinging, kNoEffect};
  }
}

// Talking and held differ only in what a hold toggles to.
CallStep FromCall(CallPhase phase, CallInput in) {
  switch (in) {
    // The server offers a call only to an agent without one: this call ended unseen.
    case CallInput::kRing: return {CallPhase::kRinging, kCallEnds | kCallCleared};
    case CallInput::kHoldToggled:
      return {phase == CallPhase::kHeld ? CallPhase::kTalking : CallPhase::kHeld, kNoEffect};
    case CallInput::kServerHangUp:
    case CallInput::kOwnHangUp:
    case CallInput::kFreeState: return {CallPhase::kEnded, kCallEnds};
    case CallInput::kLinkLost:
    case CallInput::kNewSession: return {CallPhase::kIdle, kCallEnds | kCallCleared};
    default: return {phase, kNoEffect};
  }
}

CallStep FromEnded(CallInput in) {
  switch (in) {
    case CallInput::kRing: return {CallPhase::kRinging, kCallCleared};
    case CallInput::kDialled:
    case CallInput::kInCallState: return {CallPhase::kTalking, kCallCleared | kCallBegins};
    case CallInput::kNewSession:
    case CallInput::kWrapUpDone: return {CallPhase::kIdle, kCallCleared};
    // The wrap-up is the agent's own work and outlives a lost link.
    default: return {CallPhase::kEnded, kNoEffect};
  }
}

}  // namespace

CallStep NextCallStep(CallPhase phase, CallInput input) {
  switch (phase) {
    case CallPhase::kIdle: return FromIdle(input);
    case CallPhase::kRinging: return FromRinging(input);
    case CallPhase::kTalking:
    case CallPhase::kHeld: return FromCall(phase, input);
    case CallPhase::kEnded: return FromEnded(input);
  }
  return {phase, kNoEffect};
}

bool StateCodeInput(int code, CallInput* input) {
  switch (code) {
    case 4: case 5: case 6: case 8: case 21: case 22: case 23: case 24:
      *input = CallInput::kInCallState;
      return true;
    case 7:
      *input = CallInput::kRingState;
      return true;
    case 0: case 1: case 2: case 3: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 31:
      *input = CallInput::kFreeState;
      return true;
    default:
      return false;
  }
}

}  // namespace desk
