// Paints a widget in one colour pair of the settings: background and text colour, as Windows
// colour values (settings/win_colour.h).
#pragma once

class QWidget;

namespace vantrik {

void PaintPair(QWidget* widget, int back, int font);

}  // namespace vantrik
