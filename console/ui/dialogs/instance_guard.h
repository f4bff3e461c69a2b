// The console's single-instance guard at start. A second start by the same user is told so
// and ends; a guard that cannot be set up is reported and the console runs on without it.
#pragma once

#include <QString>
#include <functional>

#include "instance_lock.h"

namespace vantrik {

// A modal warning box: text, caption.
using WarningFn = std::function<void(const QString& text, const QString& caption)>;

// Takes the lock "Vantrik" into *guard. False when the console must end because another
// instance of this user holds it ("프로그램이 이미 실행중입니다!" / "실행 오류"). When the lock
// cannot be made the user is told in a box and on standard error, and the answer is true: a
// supervisor is better served by a console that could run twice than by none at all.
bool TakeInstanceGuard(platform::InstanceLock* guard, const WarningFn& showWarning);

}  // namespace vantrik
