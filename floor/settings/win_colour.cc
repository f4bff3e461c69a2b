#include "settings/win_colour.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdint>

namespace vantrik {
namespace {

QColor SystemColour(int index) {
  const QPalette pal = QGuiApplication::palette();
  switch (index) {
    case 5: return pal.color(QPalette::Base);             // window
    case 6: return pal.color(QPalette::Shadow);           // window frame
    case 8: return pal.color(QPalette::Text);             // window text
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 16: return pal.color(QPalette::Dark);            // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);           // button highlight
    case 24: return pal.color(QPalette::ToolTipBase);
    case 23: return pal.color(QPalette::ToolTipText);
    default: return pal.color(QPalette::Button);          // 15, button face, and the rest
  }
}

}  // namespace

QColor ColourFromWin(int value) {
  const std::uint32_t v = static_cast<std::uint32_t>(value);
  if ((v & 0xFF000000u) == 0xFF000000u) return SystemColour(static_cast<int>(v & 0xFFu));
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

int WinFromColour(const QColor& colour) {
  const QColor c = colour.toRgb();
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

}  // namespace vantrik
