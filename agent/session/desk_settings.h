// The desk's own settings, a file the agent or an administrator edits ("vantrik-agent.ini",
// UTF-8, "[SECTION]" and "key=value" lines):
//
//   [WRAP UP]
//   WRAPUP_SECONDS=30      ; after a call, not ready for this long, then ready (0: off)
//   STATE=15               ; the not-ready code of that time (11 to 18)
//   [WRAP UP CODES]
//   1=상담 완료            ; the codes the wrap-up offers, in the order of their numbers
//   [CALLER DATA]
//   1=고객명               ; the label of the ring's first data field (default "정보 1")
//   [SCREEN POP]
//   URL=https://crm.example/customer?tel={ANI}&id={CALLID}&d1={DATA1}   ; empty: off
//   ON=ANSWER              ; or RING: when the customer's record opens
//   [HISTORY]
//   DAYS=365               ; how long the call history keeps a call (1 to 3650)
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
inline constexpr std::size_t kMaxCallerDataLabels = 16;
inline constexpr std::size_t kMaxCallerDataLabelChars = 20;
inline constexpr std::size_t kMaxScreenPopChars = 2000;
inline constexpr int kDefaultHistoryDays = 365;
inline constexpr int kMaxHistoryDays = 3650;

enum class ScreenPopWhen { kAnswer, kRing };

struct DeskSettings {
  int wrapUpSeconds = 0;
  int wrapUpState = kDefaultWrapUpState;
  std::vector<std::string> wrapUpCodes;  // UTF-8; never empty once read
  // Labels of the ring's data fields by position (UTF-8); an empty or missing one is "정보 N".
  std::vector<std::string> callerDataLabels;
  std::string screenPopUrl;  // an http(s) template (screen_pop.h), empty: off
  ScreenPopWhen screenPopWhen = ScreenPopWhen::kAnswer;
  int historyDays = kDefaultHistoryDays;
};

// The label of the ring's data field `number` (1-based): the settings' own or "정보 N".
std::string CallerDataLabel(const DeskSettings& settings, int number);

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
