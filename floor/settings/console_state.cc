/*
 * Holds the single process-wide ConsoleState, and a reset that rebuilds it, so the back-colour
 * tables get their constructor-filled defaults again.
 */
#include "settings/console_state.h"

namespace vantrik {

ConsoleState::ConsoleState() {
  for (int i = 0; i < kColourPairs; ++i) {
    BackColors[i] = kDefaultBackColour;
    AgentBackColors[i] = kDefaultBackColour;
  }
}

namespace {
ConsoleState g_state;
}

ConsoleState& Globals() { return g_state; }
void ResetConsoleState() { g_state = ConsoleState(); }

}  // namespace vantrik
