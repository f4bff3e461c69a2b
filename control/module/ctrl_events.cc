// The event interface _DKavlonClientEvents and the firing of each event. CCTILogic calls the
// Fire functions only from the window procedure, so every event reaches the host's sinks from
// inside the host's own pump of the window.
#include "ctrl_class.h"
#include "ctrl_ids.h"
#include "ctrl_text.h"
#include "cti_log.h"

namespace telvoq {

using component::MethodMember;
using component::Variant;
using component::VarType;

// Built once, like Table(); the DISPIDs are the EventId values in ctrl_ids.h and the parameter
// types are those each Fire function below packs, so the two must change together.
const component::TypeInfo* CKavlonClientCtrl::Events() {
  static const component::TypeInfo events = [] {
    component::TypeInfo e(kEventsName, component::GuidOf(kEventsIid));
    const VarType kI2 = VarType::kI2;
    e.AddMember(MethodMember(kEvRingBegin, "RingBegin", {{"siEvent", kI2}}));
    e.AddMember(MethodMember(kEvRingStop, "RingStop"));
    e.AddMember(MethodMember(kEvIVRData, "IVRData", {{"siEvent", kI2}}));
    e.AddMember(MethodMember(kEvQueueAlarm, "QueueAlarm", {{"siMode", kI2}, {"siQueueCount", kI2}}));
    e.AddMember(MethodMember(kEvAgentState, "AgentState", {{"siMain", kI2}, {"siSub", kI2}, {"siState", kI2}}));
    e.AddMember(MethodMember(kEvStatusUpdate, "StatusUpdate"));
    e.AddMember(MethodMember(kEvRefreshComponent, "RefreshComponent"));
    e.AddMember(MethodMember(kEvLocalOffhook, "LocalOffhook"));
    e.AddMember(MethodMember(kEvLocalOnhook, "LocalOnhook"));
    // The four event names from DISPID 10 on begin with a lower-case on, unlike those before them.
    e.AddMember(MethodMember(kEvOnInitializeEvent, "onInitializeEvent"));
    e.AddMember(MethodMember(kEvOnLoginOk, "onLoginOk"));
    e.AddMember(MethodMember(kEvOnLoginFail, "onLoginFail", {{"siErrorCode", kI2}}));
    // The only event with text: two kText parameters followed by a short and a 32-bit kI4, in the
    // order FireOnAgentMonitoringData builds them.
    e.AddMember(MethodMember(kEvOnAgentMonitoringData, "onAgentMonitoringData",
                             {{"bstrAgentID", VarType::kText},
                              {"bstrExtension", VarType::kText},
                              {"siCurrentState", kI2},
                              {"lStateKeepTime", VarType::kI4}}));
    return e;
  }();
  return &events;
}

// Every Fire function below goes through here, so all events share the keep-alive reference and
// the logging of a failure.
void CKavlonClientCtrl::Fire(component::DispId id, const component::Args& args) {
  // A sink may release the host's last reference; the control goes once every sink had it.
  component::Ref<component::Object> keep(this);
  // A failed delivery is logged with the DISPID and formatted result and then dropped; the logic
  // that asked for the event is not told.
  const component::HRESULT hr = FireEvent(id, args);
  if (component::Failed(hr))
    ctilog::Line(LOG_ERROR, "CKavlonClientCtrl::FireEvent(%d)::%s", id, component::FormatResult(hr).c_str());
}

// Each argument is wrapped in the Variant type its parameter has in Events(), in declared order;
// events without parameters pass an empty list.
void CKavlonClientCtrl::FireRingBegin(std::int16_t siEvent) { Fire(kEvRingBegin, {Variant::I2(siEvent)}); }

void CKavlonClientCtrl::FireRingStop() { Fire(kEvRingStop, {}); }

void CKavlonClientCtrl::FireIVRData(std::int16_t siEvent) { Fire(kEvIVRData, {Variant::I2(siEvent)}); }

void CKavlonClientCtrl::FireQueueAlarm(std::int16_t siMode, std::int16_t siQueueCount) {
  Fire(kEvQueueAlarm, {Variant::I2(siMode), Variant::I2(siQueueCount)});
}

// The three shorts go in the order siMain, siSub, siState, the order declared for kEvAgentState.
void CKavlonClientCtrl::FireAgentState(std::int16_t siMain, std::int16_t siSub, std::int16_t siState) {
  Fire(kEvAgentState, {Variant::I2(siMain), Variant::I2(siSub), Variant::I2(siState)});
}

void CKavlonClientCtrl::FireStatusUpdate() { Fire(kEvStatusUpdate, {}); }

void CKavlonClientCtrl::FireRefreshComponent() { Fire(kEvRefreshComponent, {}); }

void CKavlonClientCtrl::FireLocalOffhook() { Fire(kEvLocalOffhook, {}); }

void CKavlonClientCtrl::FireLocalOnhook() { Fire(kEvLocalOnhook, {}); }

void CKavlonClientCtrl::FireOnInitializeEvent() { Fire(kEvOnInitializeEvent, {}); }

void CKavlonClientCtrl::FireOnLoginOk() { Fire(kEvOnLoginOk, {}); }

void CKavlonClientCtrl::FireOnLoginFail(std::int16_t siErrorCode) { Fire(kEvOnLoginFail, {Variant::I2(siErrorCode)}); }

void CKavlonClientCtrl::FireOnAgentMonitoringData(const char* lpAgentID, const char* lpExtension,
                                                  std::int16_t siCurrentState, std::int32_t lStateKeepTime) {
  // Null pointers become empty text before FromCp949, so the event always carries two strings; for
  // example agent "A1", a null lpExtension, state 2 and keep time 30 fire as ("A1", "", 2, 30).
  Fire(kEvOnAgentMonitoringData,
       {Variant::Text(FromCp949(lpAgentID != nullptr ? lpAgentID : "")),
        Variant::Text(FromCp949(lpExtension != nullptr ? lpExtension : "")), Variant::I2(siCurrentState),
        Variant::I4(lStateKeepTime)});
}

}  // namespace telvoq
