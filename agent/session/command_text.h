// The words for a command the control refused. The control's text table words a code for the
// command it mostly comes from (-5 speaks of the extension at login, -11 of a call to take), so
// a transfer refused with -5 must not be said as a login problem: the desk says what failed
// with its code, and adds the control's text only where that text speaks of the command.
#pragma once

#include <QString>

namespace desk {

// "호전환 실패 (-5)", or "받기 실패 (-11): <the control's text>" where the text fits;
// `command` is the desk's own name of it, `controlText` the control's text for `code`.
QString CommandFailureText(const QString& command, int code, const QString& controlText);

// True when the control's text for `code` speaks of `command`.
bool ControlTextFits(const QString& command, int code);

}  // namespace desk
