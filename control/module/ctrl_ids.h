// The identifiers by which hosts know the control module: its type library, interfaces,
// classes, ProgIDs, registration texts, version, and the DISPIDs of its events. Shared by the
// module and by the tests that load it.
#pragma once

#include <cstdint>

namespace telvoq {

inline constexpr char kLibid[] = "{5A1C7E20-3B94-4D6F-8E21-6C0F9B47D2A8}";
inline constexpr char kTypeLibName[] = "KAVLONCLIENTLib";
inline constexpr char kTypeLibHelp[] = "Telvoq ActiveX Control module";

inline constexpr char kDispatchIid[] = "{8E4D2B71-90C3-4A5E-B7F6-2D1E3C5A9F04}";
inline constexpr char kDispatchName[] = "_DKavlonClient";
inline constexpr char kEventsIid[] = "{C27B9E53-1D48-4F0A-A6C3-7E85B2D0F916}";
inline constexpr char kEventsName[] = "_DKavlonClientEvents";

inline constexpr char kCtrlClsid[] = "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}";
inline constexpr char kCtrlProgId[] = "KAVLONCLIENT.KavlonClientCtrl.1";
inline constexpr char kCtrlTypeName[] = "Telvoq Control";  // string resource 1
inline constexpr std::uint32_t kCtrlMiscStatus = 0x30191;
inline constexpr int kToolboxBitmap = 1;

inline constexpr char kPageClsid[] = "{B5E8C1D4-2F67-4390-8A1B-93C4D7E6F025}";
inline constexpr char kPageProgId[] = "KAVLONCLIENT.KavlonClientPropPage.1";
inline constexpr char kPageTypeName[] = "Telvoq Property Page";  // string resource 2
inline constexpr char kPageDispatchName[] = "_DKavlonClientPropPage";

inline constexpr char kCatSafeScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr char kCatSafeScriptingText[] = "Controls that are safely scriptable";
inline constexpr char kCatSafeInit[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr char kCatSafeInitText[] = "Controls safely initializable from persistent data";

// The module's file version, carried in its ".note.Telvoq" ELF note (owner "Telvoq", type 1).
inline constexpr char kFileVersion[] = "2.0.2.0";
inline constexpr char kVersionNoteOwner[] = "Telvoq";
inline constexpr std::uint32_t kVersionNoteType = 1;

// Event DISPIDs of _DKavlonClientEvents.
enum EventId : std::int32_t {
  kEvRingBegin = 1,
  kEvRingStop = 2,
  kEvIVRData = 3,
  kEvQueueAlarm = 4,
  kEvAgentState = 5,
  kEvStatusUpdate = 6,
  kEvRefreshComponent = 7,
  kEvLocalOffhook = 8,
  kEvLocalOnhook = 9,
  kEvOnInitializeEvent = 10,
  kEvOnLoginOk = 11,
  kEvOnLoginFail = 12,
  kEvOnAgentMonitoringData = 13,
};

}  // namespace telvoq

namespace telvoq {

// String resource 1 as the control draws it.
inline constexpr char16_t kCtrlCaption[] = u"Telvoq Control";

// The about box (dialog 1) as the host's modal dialog shows it.
inline constexpr char16_t kAboutTitle[] = u"About Telvoq Control";
inline constexpr char16_t kAboutText[] = u"Telvoq Control, Version 2.0.2.0";

// What the property page (dialog 200, caption string 200) shows.
inline constexpr char16_t kPageCaption[] = u"General";
inline constexpr char16_t kPageText[] =
    u"TODO: Place controls to manipulate properties of Telvoq Control on this dialog.";

// The verbs a host offers for the control, as its menu shows them.
inline constexpr char16_t kVerbEditName[] = u"&Edit";
inline constexpr char16_t kVerbPropertiesName[] = u"&Properties...";

}  // namespace telvoq
