// The Config.ini the vantrik package installs as the system-wide default, read as the console
// reads it: every state of a grid in a background of its own, every text black or white and
// readable on its background (a contrast of 4.5:1 or more).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "settings/console_state.h"
#include "settings/settings.h"

namespace vantrik {
namespace {

// WCAG's relative luminance of a Windows colour value 0x00BBGGRR.
double Luminance(int win) {
  const auto channel = [](int c) {
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(win & 0xFF) + 0.7152 * channel((win >> 8) & 0xFF) + 0.0722 * channel((win >> 16) & 0xFF);
}

double Contrast(int a, int b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(InstalledConfigTest, EveryStateHasItsOwnReadableColours) {
  ConsoleState state;
  LoadSettings(INSTALLED_CONFIG, &state);
  struct Table {
    const char* what;
    const int* font;
    const int* back;
    int distinct;  // the pairs 0 .. distinct-1 are states of one grid: no two alike
  } tables[] = {
      {"channel", state.FontColors, state.BackColors, 4},
      {"agent", state.AgentFontColors, state.AgentBackColors, kColourPairs},
  };
  for (const Table& t : tables) {
    std::set<int> backs;
    for (int i = 0; i < kColourPairs; ++i) {
      SCOPED_TRACE(std::string(t.what) + " pair " + std::to_string(i));
      const int font = t.font[i], back = t.back[i];
      EXPECT_EQ(back & 0xFF000000, 0) << "a colour of its own, not the desktop's button face";
      EXPECT_TRUE(font == 0 || font == 0xFFFFFF) << "black or white text, not " << font;
      EXPECT_GE(Contrast(font, back), 4.5) << "font " << font << " on " << back;
      if (i < t.distinct) {
        EXPECT_TRUE(backs.insert(back).second) << "a background another state has";
      }
    }
  }
  EXPECT_EQ(state.WorkStartHour, 8);
}

// The measure itself, on colours whose contrast is known.
TEST(InstalledConfigTest, ContrastIsWcags) {
  EXPECT_NEAR(Contrast(0, 0xFFFFFF), 21.0, 0.01);
  EXPECT_NEAR(Contrast(0x777777, 0xFFFFFF), 4.48, 0.01);
  EXPECT_NEAR(Contrast(0x327D2E, 0xFFFFFF), 5.13, 0.01);  // white on #2E7D32, red in the low byte
}

}  // namespace
}  // namespace vantrik
