// The console's plain message box: the application title as caption, the text, one OK button,
// modal. The data module and the agent window report their failures through it.
#pragma once

#include <QString>

namespace vantrik {

void ShowAppMessage(const QString& text);

}  // namespace vantrik
