/*
 * Words a refused command as the desk's name for it and the code. The control's text is added only
 * when ControlTextFits finds that code worded for the same command.
 */
#include "session/command_text.h"

#include <initializer_list>

namespace desk {
namespace {

bool In(int code, std::initializer_list<int> codes) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

bool ControlTextFits(const QString& command, int code) {
  // The link, the server and "try again" fit every command.
  if (In(code, {-1, -2, -6, -8, -9, -99})) return true;
  if (command == QStringLiteral("받기")) return In(code, {-11, -13});
  if (command == QStringLiteral("끊기")) return In(code, {-11, -13});
  if (command == QStringLiteral("호전환")) return In(code, {-13, -14});
  if (command == QStringLiteral("3자통화")) return In(code, {-12, -13, -14});
  if (command == QStringLiteral("보류") || command == QStringLiteral("통화 재개") ||
      command == QStringLiteral("음소거") || command.startsWith(QStringLiteral("다이얼")))
    return In(code, {-13, -14});
  if (command == QStringLiteral("전화 걸기")) return In(code, {-14});
  if (command == QStringLiteral("상태 변경")) return In(code, {-10});
  // An unlisted command name gets the control's text only for the shared link codes above.
  return false;
}

QString CommandFailureText(const QString& command, int code, const QString& controlText) {
  const QString head = QStringLiteral("%1 실패 (%2)").arg(command).arg(code);
  // Code 0 gets the desk's own sentence for every command, before the fit or the control's text is
  // looked at.
  if (code == 0) return head + QStringLiteral(": CTI 서버의 응답이 없습니다.");
  if (!ControlTextFits(command, code) || controlText.isEmpty()) return head;
  return head + QStringLiteral(": ") + controlText;
}

}  // namespace desk
