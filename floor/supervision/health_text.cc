/*
 * Turns HealthBoard's verdicts into words, colours and time texts for display. The banner and the
 * agent-figure text both go through StaleSince and HealthTimeText, so they show the same moment.
 */
#include "supervision/health_text.h"

namespace vantrik {

const char* HealthSourceName(HealthSource source) {
  switch (source) {
    case HealthSource::kCtiPoll: return "CTI 채널";
    case HealthSource::kIvrPoll: return "IVR 채널";
    case HealthSource::kDatabase: return "DB";
    case HealthSource::kCtiSession: break;
  }
  // kCtiSession and any value no case names share this text.
  return "CTI 서버";
}

const char* HealthLevelWord(HealthLevel level) {
  switch (level) {
    case HealthLevel::kGreen: return "정상";
    case HealthLevel::kAmber: return "지연";
    case HealthLevel::kRed: return "끊김";
    case HealthLevel::kIdle: break;
  }
  return "대기";
}

const char* HealthLevelColour(HealthLevel level) {
  switch (level) {
    case HealthLevel::kGreen: return "#2E7D32";
    case HealthLevel::kAmber: return "#F9A825";
    case HealthLevel::kRed: return "#C62828";
    case HealthLevel::kIdle: break;
  }
  return "#9E9E9E";
}

std::string HealthTimeText(std::time_t at, std::time_t now) {
  if (at == 0) return "-";
  struct tm a, n;
  localtime_r(&at, &a);
  localtime_r(&now, &n);
  char buf[32];
  // The same local calendar day, compared by year and day of year, gives the time alone; an
  // earlier day puts month and day first.
  if (a.tm_year == n.tm_year && a.tm_yday == n.tm_yday) std::strftime(buf, sizeof buf, "%H:%M:%S", &a);
  else std::strftime(buf, sizeof buf, "%m-%d %H:%M", &a);
  return buf;
}

std::time_t StaleSince(const SourceHealth& health) {
  // With no good answer ever, the first failure's time is used; when both are 0, HealthTimeText
  // prints "-".
  return health.lastGood != 0 ? health.lastGood : health.failingSince;
}

std::string StaleBannerText(const SourceHealth& health, std::time_t now) {
  return "  " + HealthTimeText(StaleSince(health), now) + " 이후 갱신되지 않았습니다";
}

bool AgentFiguresStale(const HealthBoard& board) { return board.Stale(HealthSource::kCtiSession); }

std::string AgentFiguresStaleText(const HealthBoard& board, std::time_t now) {
  return HealthTimeText(StaleSince(board.Get(HealthSource::kCtiSession)), now) + " 이후 값";
}

}  // namespace vantrik
