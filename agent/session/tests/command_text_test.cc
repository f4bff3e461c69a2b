// A refused command is said in its own words: the control's text only where it speaks of
// that command.
#include <gtest/gtest.h>

#include "session/command_text.h"

namespace desk {
namespace {

TEST(CommandTextTest, TheControlsTextOnlyWhereItSpeaksOfTheCommand) {
  const QString login5 = QStringLiteral("CTI 로그인을 위한 내선전화가 이미 사용중입니다.");
  struct Case {
    const char* command;
    int code;
    const char* expected;
  };
  const Case cases[] = {
      // A login text never words a call command's failure.
      {"호전환", -5, "호전환 실패 (-5)"},
      {"받기", -3, "받기 실패 (-3)"},
      {"보류", -4, "보류 실패 (-4)"},
      {"상태 변경", -7, "상태 변경 실패 (-7)"},
      // The server's link and "try again" fit every command.
      {"호전환", -8, "호전환 실패 (-8): T"},
      {"상태 변경", -99, "상태 변경 실패 (-99): T"},
      {"끊기", -6, "끊기 실패 (-6): T"},
      // Texts of one kind of command fit that kind only.
      {"받기", -11, "받기 실패 (-11): T"},
      {"호전환", -11, "호전환 실패 (-11)"},
      {"3자통화", -12, "3자통화 실패 (-12): T"},
      {"호전환", -12, "호전환 실패 (-12)"},
      {"호전환", -14, "호전환 실패 (-14): T"},
      {"다이얼 5", -14, "다이얼 5 실패 (-14): T"},
      {"상태 변경", -10, "상태 변경 실패 (-10): T"},
      {"받기", -10, "받기 실패 (-10)"},
      // No answer at all, and codes the table does not know.
      {"호전환", 0, "호전환 실패 (0): CTI 서버의 응답이 없습니다."},
      {"받기", -1031, "받기 실패 (-1031)"},
      {"상담원 목록", -14, "상담원 목록 실패 (-14)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandFailureText(QString::fromUtf8(c.command), c.code, QStringLiteral("T")), QString::fromUtf8(c.expected))
        << c.command << " " << c.code;
  }
  EXPECT_EQ(CommandFailureText(QStringLiteral("호전환"), -5, login5), QStringLiteral("호전환 실패 (-5)"));
  // A fitting code without a text still names the failure.
  EXPECT_EQ(CommandFailureText(QStringLiteral("받기"), -11, QString()), QStringLiteral("받기 실패 (-11)"));
}

}  // namespace
}  // namespace desk
