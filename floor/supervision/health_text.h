// How the console words and colours the health of its sources, for every view that shows it
// (the status bar, the banners over the grids, the wallboard, the web board). Texts are UTF-8,
// colours "#RRGGBB". Plain C++.
#pragma once

#include <ctime>
#include <string>

#include "supervision/health.h"

namespace vantrik {

// "CTI 채널", "IVR 채널", "DB", "CTI 서버".
const char* HealthSourceName(HealthSource source);
// "정상", "지연", "끊김", "대기".
const char* HealthLevelWord(HealthLevel level);
const char* HealthLevelColour(HealthLevel level);

// "12:03:05" of a time today, "12-12 18:02" of an earlier day, "-" for never.
std::string HealthTimeText(std::time_t at, std::time_t now);

// Since when a red source's data is old: its last good answer, or its first failure when it
// never answered.
std::time_t StaleSince(const SourceHealth& health);
// The banner over a grid whose source is red: "  12:03:05 이후 갱신되지 않았습니다".
std::string StaleBannerText(const SourceHealth& health, std::time_t now);

// The agent figures (waiting customers, ready and logged-in agents) come with the CTI
// session's monitoring rounds: while that session is red they keep their last values, old.
bool AgentFiguresStale(const HealthBoard& board);
// What an old agent figure says when asked (a tooltip, the web board): "12:03:05 이후 값".
std::string AgentFiguresStaleText(const HealthBoard& board, std::time_t now);

}  // namespace vantrik
