#include "settings/seconds_hms.h"

#include <cstdio>

namespace vantrik {

std::string SecondsToHMS(int seconds) {
  // The CTI server's keep time is signed and an unreadable one arrives as -1: no time has
  // passed that a supervisor could read, and "00:-01:-15" reads as nonsense.
  if (seconds < 0) seconds = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d", seconds / 3600, (seconds % 3600) / 60,
                seconds % 60);
  return buf;
}

}  // namespace vantrik
