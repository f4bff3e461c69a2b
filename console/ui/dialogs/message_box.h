// The console's plain message box: the application title as caption, the text, one OK button,
// modal. The data module reports its failures through it in the normal view (the main window
// holds them back while the wallboard is up).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vantrik {

void ShowAppMessage(const QString& text);

// The start-up warning box, shown before any window exists: warning icon, the caption given,
// one OK button, kept on top.
void ShowStartWarning(const QString& text, const QString& caption);

}  // namespace vantrik
