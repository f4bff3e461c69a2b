// The console's fixed texts that more than one window uses.
#pragma once

namespace vantrik {

inline constexpr const char* kAppTitle = "느티솔 모니터링";
inline constexpr const char* kMainCaption = "느티솔 모니터링.";
inline constexpr const char* kInitialStateText = "대기중 ...";
inline constexpr const char* kInitialInfoText = "--No Information--";
inline constexpr const char* kManagerKey = "HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER";
inline constexpr const char* kMonitorKey = "HKEY_CURRENT_USER\\SOFTWARE\\VX260\\MANAGER\\Monitor";
inline constexpr const char* kLoginKey = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\RUVO";

}  // namespace vantrik
