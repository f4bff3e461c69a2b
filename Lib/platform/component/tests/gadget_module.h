// Identifiers of the test module (gadget_module.cc), shared with the tests that load it.
#pragma once

namespace gadget {

inline constexpr char kClsid[] = "{3F2A6C10-8B4D-4E21-9A57-0C1D2E3F4A5B}";
inline constexpr char kPageClsid[] = "{3F2A6C11-8B4D-4E21-9A57-0C1D2E3F4A5B}";
inline constexpr char kLibid[] = "{3F2A6C12-8B4D-4E21-9A57-0C1D2E3F4A5B}";
inline constexpr char kDispatchIid[] = "{3F2A6C13-8B4D-4E21-9A57-0C1D2E3F4A5B}";
inline constexpr char kEventsIid[] = "{3F2A6C14-8B4D-4E21-9A57-0C1D2E3F4A5B}";
inline constexpr char kProgId[] = "VTEST.GadgetCtrl.1";
inline constexpr char kPageProgId[] = "VTEST.GadgetPropPage.1";
inline constexpr char kTypeName[] = "Gadget Control";
inline constexpr char kPageTypeName[] = "Gadget Property Page";
inline constexpr char kHelpText[] = "Gadget test module";
inline constexpr char kSafeScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr char kSafeInit[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr unsigned kMiscStatus = 0x30191;

// DISPIDs of the dispatch interface and of the one event.
inline constexpr int kCount = 1;      // property short
inline constexpr int kCaption = 2;    // property text
inline constexpr int kAdd = 3;        // long Add(short a, long b)
inline constexpr int kRing = 4;       // short Ring(text bstrWho): fires Rung(bstrWho, count)
inline constexpr int kVersion = 5;    // read-only property long
inline constexpr int kAboutBox = -552;   // the standard about-box DISPID
inline constexpr int kRung = 1;       // event Rung(text bstrWho, short siCount)

}  // namespace gadget
