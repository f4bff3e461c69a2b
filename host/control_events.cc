/*
 * Turns the control's automation arguments into a ControlEvent, using each DISPID's argument count
 * and layout, and delivers it as the generic `happened` signal followed by the event's typed
 * signal. DecodeEvent must succeed before Deliver makes sense.
 */
#include "control_events.h"

#include "kavlon_ids.h"
#include "variant_text.h"

namespace host {
namespace {

// How many arguments each event carries, by DISPID.
int Arity(component::DispId id) {
  // An unknown DISPID gives -1, which makes DecodeEvent refuse it.
  switch (id) {
    case kRingBegin:
    case kIVRData:
    case kOnLoginFail:
      return 1;
    case kQueueAlarm:
      return 2;
    case kAgentState:
      return 3;
    case kOnAgentMonitoringData:
      return 4;
    case kRingStop:
    case kStatusUpdate:
    case kRefreshComponent:
    case kLocalOffhook:
    case kLocalOnhook:
    case kOnInitializeEvent:
    case kOnLoginOk:
      return 0;
    default:
      return -1;
  }
}

}  // namespace

bool DecodeEvent(component::DispId id, const component::Args& args, ControlEvent* event) {
  const int arity = Arity(id);
  // Surplus arguments are ignored and too few are refused. For example, kQueueAlarm with one
  // argument returns false.
  if (arity < 0 || args.size() < static_cast<std::size_t>(arity)) return false;
  ControlEvent e;
  e.id = id;
  // This is the one event with text parameters: arguments 0 and 1 are kept as bytes, and 2 and 3
  // become n1 and n2.
  if (id == kOnAgentMonitoringData) {
    e.text1 = VariantBytes(args[0]);
    e.text2 = VariantBytes(args[1]);
    e.n1 = VariantInt(args[2]);
    e.n2 = VariantInt(args[3]);
  } else {
    // Integers fill n1, n2 and n3 in argument order, and no arity here exceeds three.
    int* fields[] = {&e.n1, &e.n2, &e.n3};
    for (int i = 0; i < arity; ++i) *fields[i] = VariantInt(args[static_cast<std::size_t>(i)]);
  }
  *event = std::move(e);
  return true;
}

void ControlEvents::Deliver(const ControlEvent& e) {
  // `happened` fires for every event, even an id with no typed case below.
  emit happened(e);
  switch (e.id) {
    case kRingBegin: emit RingBegin(e.n1); break;
    case kRingStop: emit RingStop(); break;
    case kIVRData: emit IVRData(e.n1); break;
    case kQueueAlarm: emit QueueAlarm(e.n1, e.n2); break;
    case kAgentState: emit AgentState(e.n1, e.n2, e.n3); break;
    case kStatusUpdate: emit StatusUpdate(); break;
    case kRefreshComponent: emit RefreshComponent(); break;
    case kLocalOffhook: emit LocalOffhook(); break;
    case kLocalOnhook: emit LocalOnhook(); break;
    case kOnInitializeEvent: emit onInitializeEvent(); break;
    case kOnLoginOk: emit onLoginOk(); break;
    case kOnLoginFail: emit onLoginFail(e.n1); break;
    case kOnAgentMonitoringData: emit onAgentMonitoringData(e.text1, e.text2, e.n1, e.n2); break;
    default: break;
  }
}

}  // namespace host
