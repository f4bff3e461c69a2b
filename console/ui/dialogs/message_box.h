// The console's plain message box: the application title as caption, the text, one OK button,
// modal. The data module and the agent window report their failures through it.
#pragma once

#include <QString>

namespace vantrik {

void ShowAppMessage(const QString& text);

// The start-up warning box, shown before any window exists: warning icon, the caption given,
// one OK button, kept on top.
void ShowStartWarning(const QString& text, const QString& caption);

}  // namespace vantrik
