/*
 * Sets a widget's Window and WindowText palette colours from two Windows colour values and turns
 * on background filling.
 */
#include "ui/widgets/paint_pair.h"

#include <QPalette>
#include <QWidget>

#include "settings/win_colour.h"

namespace vantrik {

void PaintPair(QWidget* widget, int back, int font) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, ColourFromWin(back));
  pal.setColor(QPalette::WindowText, ColourFromWin(font));
  widget->setPalette(pal);
  widget->setAutoFillBackground(true);
}

}  // namespace vantrik
