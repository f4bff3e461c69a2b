/*
 * Converts the settings' 32-bit colour values to QColor and back. A value marked as a system
 * colour goes to SystemColour, which reads the GUI application's palette, or PlainSystemColour's
 * fixed table when there is none. WinFromColour writes only plain values, so a system colour read
 * and written back is stored as its current RGB.
 */
#include "settings/win_colour.h"

#include <QGuiApplication>
#include <QPalette>
#include <cstdint>

namespace vantrik {
namespace {

// A program with no GUI application (the service) has no desktop palette: the system colours
// are then the classic light desktop's.
QColor PlainSystemColour(int index) {
  // Handles the same indices as SystemColour's switch, so both give a colour for the same set.
  switch (index) {
    case 5: return QColor(0xFF, 0xFF, 0xFF);
    case 6: return QColor(0x64, 0x64, 0x64);
    case 8: return QColor(0x00, 0x00, 0x00);
    case 13: return QColor(0x00, 0x78, 0xD7);
    case 14: return QColor(0xFF, 0xFF, 0xFF);
    case 16: return QColor(0xA0, 0xA0, 0xA0);
    case 17: return QColor(0x6D, 0x6D, 0x6D);
    case 18: return QColor(0x00, 0x00, 0x00);
    case 20: return QColor(0xFF, 0xFF, 0xFF);
    case 24: return QColor(0xFF, 0xFF, 0xE1);
    case 23: return QColor(0x00, 0x00, 0x00);
    default: return QColor(0xF0, 0xF0, 0xF0);
  }
}

QColor SystemColour(int index) {
  // qobject_cast yields null both for a non-GUI application and when no application exists, so
  // either case uses the fixed table.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return PlainSystemColour(index);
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
  // Only a high byte of exactly 0xFF marks a system colour; e.g. 0xFF00000F gives index 15, which
  // takes the default. Any other high byte is dropped.
  if ((v & 0xFF000000u) == 0xFF000000u) return SystemColour(static_cast<int>(v & 0xFFu));
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

int WinFromColour(const QColor& colour) {
  const QColor c = colour.toRgb();
  // toRgb converts a colour held in another spec first; red 0x11, green 0x22 and blue 0x33 give
  // 0x00332211, never the system marker.
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

}  // namespace vantrik
