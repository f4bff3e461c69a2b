// Identifiers of the shell's test module (ticker_module.cc): a windowed control whose timer
// and posted messages fire events only while its host pumps.
#pragma once

namespace ticker {

inline constexpr char kClsid[] = "{7B0E5A21-4C3D-4F8E-9A16-2D3C4B5A6F70}";
inline constexpr char kLibid[] = "{7B0E5A22-4C3D-4F8E-9A16-2D3C4B5A6F70}";
inline constexpr char kDispatchIid[] = "{7B0E5A23-4C3D-4F8E-9A16-2D3C4B5A6F70}";
inline constexpr char kEventsIid[] = "{7B0E5A24-4C3D-4F8E-9A16-2D3C4B5A6F70}";
inline constexpr char kProgId[] = "VTEST.TickerCtrl.1";

}  // namespace ticker
