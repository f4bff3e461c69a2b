// The desk's own settings, a file the agent or an administrator edits ("vantrik-agent.ini",
// UTF-8, "[SECTION]" and "key=value" lines):
//
//   [WRAP UP]
//   WRAPUP_SECONDS=30      ; after a call, not ready for this long, then ready (0: off)
//   STATE=15               ; the not-ready code of that time (11 to 18)
//   [WRAP UP CODES]
//   1=상담 완료            ; the codes the wrap-up offers, in the order of their numbers
//
// Plain C++, no exceptions. A value that cannot be used is said in a sentence and its default
// taken instead; nothing in the file can make the desk fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

inline constexpr int kMaxWrapUpSeconds = 3600;
inline constexpr int kDefaultWrapUpState = 15;
inline constexpr std::size_t kMaxWrapUpCodes = 30;
inline constexpr std::size_t kMaxWrapUpCodeChars = 40;
inline constexpr std::size_t kMaxDeskSettingsBytes = 256 * 1024;

struct DeskSettings {
  int wrapUpSeconds = 0;
  int wrapUpState = kDefaultWrapUpState;
  std::vector<std::string> wrapUpCodes;  // UTF-8; never empty once read
};

// The settings in `text`; `problems` gets one sentence per value that was not taken.
DeskSettings ParseDeskSettings(std::string_view text, std::vector<std::string>* problems);

// Reads `path`. A missing file gives the defaults without a problem; a file that cannot be
// read or is larger than kMaxDeskSettingsBytes gives the defaults and says so.
DeskSettings LoadDeskSettings(const std::string& path, std::vector<std::string>* problems);

// $XDG_CONFIG_HOME/vantrik/vantrik-agent.ini when it exists, else the first
// vantrik/vantrik-agent.ini of $XDG_CONFIG_DIRS (default /etc/xdg), else the user's path.
std::string DeskSettingsPath();

// The codes offered when the file names none.
std::vector<std::string> DefaultWrapUpCodes();

}  // namespace desk
