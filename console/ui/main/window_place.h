// Where the main window opens: as the user left it (size, position, maximised), kept in the
// registry beside the column choices ("Monitor", values "WinLeft", "WinTop", "WinWidth",
// "WinHeight" and "WinState": 1 stored, 3 stored and maximised), and always within the screen
// it opens on. On first start four fifths of the screen's available area (at least the design
// size, at most the screen), centred, so a wall-sized screen is not left mostly empty. The main window calls these; the registry values are theirs alone.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace vantrik {

struct WindowPlace {
  bool stored = false;
  bool maximised = false;
  QRect normal;  // the window's normal (not maximised) geometry
};

WindowPlace LoadWindowPlace();
void SaveWindowPlace(const QWidget& window);

// The normal geometry to open with on a screen whose available area is `available`: the stored
// one moved and shrunk as needed to lie within it, else kFirstShare of `available` (no
// smaller than `design`, no larger than `available`) centred.
inline constexpr double kFirstShare = 0.8;
QRect FitWindowPlace(const WindowPlace& place, QSize design, const QRect& available);

// Shows `window` where FitWindowPlace puts it, maximised when it was left so.
void ShowWindowAsLeft(QWidget* window, QSize design);

}  // namespace vantrik
