// Colours as the settings keep them: 32-bit values with red in the low byte, green, blue, and
// a high byte 0xFF marking a system colour whose low byte is the system colour's index
// (0x0F the button face).
#pragma once

#include <QColor>

namespace vantrik {

QColor ColourFromWin(int value);
int WinFromColour(const QColor& colour);

}  // namespace vantrik
