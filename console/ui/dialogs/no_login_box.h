// The box of a console started without a login hand-over: its text and caption as they always
// were, with a second button that opens the sign-in dialog (sign_in_dialog.h) instead of only
// ending the console.
#pragma once

#include <QString>

class QWidget;

namespace vantrik {

// The caption of the box's second button.
inline constexpr const char* kSignInButtonText = "로그인 정보 입력...";

// Modal, warning icon, kept on top, OK as before. True when the user chose to sign in and the
// dialog wrote a login.
bool ShowNoLoginBox(QWidget* parent, const QString& text, const QString& caption);

}  // namespace vantrik
