/*
 * Formats seconds as HH:MM:SS with two-digit minimum fields; hours are not wrapped, so 90000 gives
 * "25:00:00".
 */
#include "settings/seconds_hms.h"

#include <cstdio>

namespace vantrik {

std::string SecondsToHMS(int seconds) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d", seconds / 3600, (seconds % 3600) / 60,
                seconds % 60);
  return buf;
}

}  // namespace vantrik
