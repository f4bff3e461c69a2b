/*
 * Takes the single-instance lock at start-up. A lock held by another instance makes the caller end
 * after a warning. A lock that cannot be made is reported on standard error and in a box, and
 * start-up continues.
 */
#include "ui/dialogs/instance_guard.h"

#include <cstdio>

namespace vantrik {

bool TakeInstanceGuard(platform::InstanceLock* guard, const WarningFn& showWarning) {
  switch (guard->Acquire("Vantrik")) {
    case platform::InstanceLockResult::kAcquired:
      return true;
    case platform::InstanceLockResult::kHeld:
      showWarning(QString::fromUtf8("프로그램이 이미 실행중입니다!"), QString::fromUtf8("실행 오류"));
      return false;
    case platform::InstanceLockResult::kUnavailable:
      // The unavailable case falls through to the report below, and so does any result the switch
      // does not list.
      break;
  }
  // The lock's own error text goes both to standard error and into the box, converted from the
  // local code page.
  std::fprintf(stderr, "vantrik: cannot make the single-instance lock (%s); running without it\n",
               guard->error().c_str());
  showWarning(QString::fromUtf8("중복 실행 검사에 쓰는 잠금 파일을 만들 수 없습니다.\n\n") +
                  QString::fromLocal8Bit(guard->error().c_str()) +
                  QString::fromUtf8("\n\n중복 실행 검사 없이 프로그램을 계속 실행합니다."),
              QString::fromUtf8("실행 경고"));
  return true;
}

}  // namespace vantrik
