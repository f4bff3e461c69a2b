// The console's plain message box: the application title as caption, the text, one OK button,
// modal (over the box host without holding keys, when there is one). The data module and the agent window report their failures through it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vantrik {

// While it answers a window (the wallboard on a wall screen), every box of the console opens
// over that window and holds no keys: nobody may be there to press OK, and F11 or Esc must
// still work. Null, or a function answering null: boxes are application-modal as ever.
void SetBoxHost(std::function<QWidget*()> host);
QWidget* BoxHost();

void ShowAppMessage(const QString& text);

// The start-up warning box, shown before any window exists: warning icon, the caption given,
// one OK button, kept on top.
void ShowStartWarning(const QString& text, const QString& caption);

}  // namespace vantrik
