/*
 * Builds a channel tile's markup text, picks a colour pair by the first keyword the text contains,
 * and counts the rows 240 tiles need.
 */
#include "tiles/tile_text.h"

#include <cstdio>

#include "settings/seconds_hms.h"

namespace vantrik {

std::string ChannelCellText(const RecReadData& entry) {
  char number[16];
  // %3.3d pads to three digits: channel 7 reads "007".
  std::snprintf(number, sizeof number, "%3.3d", entry.ChannelNo);
  std::string text;
  text.reserve(64 + entry.StateText.size() + entry.InfoText.size());
  text += "<BR>  <B>";
  text += number;
  text += "</B>. ";
  text += entry.StateText;
  text += "<BR>       [";
  text += SecondsToHMS(entry.Seconds);
  text += "]<BR>       ";
  text += entry.InfoText;
  return text;
}

int ChannelCellPair(std::string_view text) {
  struct Rule {
    const char* needle;
    int pair;
  };
  static const Rule kRules[] = {
      {"대기중", 0}, {"회선대기", 0}, {"상담원", 1}, {"고객", 2}, {"Makecall", 3},
  };
  for (const Rule& rule : kRules) {
    if (text.find(rule.needle) != std::string_view::npos) return rule.pair;
  }
  return -1;
}

int RowsFor(int columns) {
  if (columns <= 0) return 0;
  // Ceiling division: 7 columns give 34 full rows and 2 tiles over, so 35.
  return 240 / columns + (240 % columns != 0 ? 1 : 0);
}

}  // namespace vantrik
