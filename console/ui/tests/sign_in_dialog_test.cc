// The sign-in dialog and the no-login box that offers it: what the dialog writes is what the
// start-up reads, refused fields leave the registry as it was, the box keeps its text and
// still ends the console with OK, and a console signed in from the box starts.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "settings/login_handover.h"
#include "settings/reg_util.h"
#include "ui/dialogs/no_login_box.h"
#include "ui/dialogs/sign_in_dialog.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/tests/console_fixture.h"

namespace vantrik {
namespace {

// The same text goes into ShowNoLoginBox and is expected back, both from the box and in the
// recorded message, so the tests compare it exactly.
const char kNoLoginText[] = "로그인 정보가 없습니다..\n\n관리자로 로그인해주세요!!!. Error_Cdoe: 1\n";

TEST_F(ConsoleTest, SignInDialogWritesWhatTheStartUpReads) {
  // With no Log folder in the working directory, the log place the dialog shows must be the one
  // under the fixture's state folder.
  std::filesystem::remove_all("Log");
  SignInDialog dialog;
  // The hand-over already there fills the fields; never the password.
  EXPECT_EQ(dialog.eServer->text(), "127.0.0.1");
  EXPECT_EQ(dialog.eCompany->text(), "C01");
  EXPECT_EQ(dialog.eLogin->text(), "admin");
  EXPECT_EQ(dialog.ePassword->text(), "");
  EXPECT_EQ(dialog.ePassword->echoMode(), QLineEdit::Password);
  // The label is a fixed prefix followed by dir_ plus "/state/vantrik/Log".
  EXPECT_EQ(dialog.lLogPlace->text(),
            QString::fromUtf8("운영 로그: ") + QString::fromStdString(dir_ + "/state/vantrik/Log"));

  dialog.eServer->setText("10.1.2.3");
  dialog.eCompany->setText("VT1001");
  dialog.eLogin->setText(QString::fromUtf8("관리자"));
  dialog.ePassword->setText("pass word 1");
  // Clicking sign-in writes the hand-over, and ReadLoginHandover reads it back as start-up would,
  // so every field must survive the round trip.
  dialog.bSignIn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const LoginHandover read = ReadLoginHandover();
  EXPECT_EQ(read.server, "10.1.2.3");
  EXPECT_EQ(read.companyId, "VT1001");
  // The login ID is compared with Cp of the UTF-8 text, so the hand-over holds it in that
  // converted form.
  EXPECT_EQ(read.loginId, Cp("관리자"));
  EXPECT_EQ(read.password, "pass word 1");
}

TEST_F(ConsoleTest, SignInDialogRefusesBadFieldsAndWritesNothing) {
  // Each case breaks exactly one field and leaves the others valid; `says` is the text lProblem
  // must then show.
  struct Case {
    const char* server;
    const char* login;
    const char* password;
    const char* says;
  } cases[] = {
      {"10.1.2.3", "admin", "", "비밀번호: 비어 있습니다."},
      {"10.1.2.3 x", "admin", "pw", "CTI 서버 주소: IP 주소나 호스트 이름이 아닙니다."},
      {"10.1.2.3", " admin", "pw", "로그인 ID: 앞뒤에 공백이 있습니다."},
  };
  // A snapshot of a second registry value, to show that a refused sign-in changes nothing there
  // either.
  const std::string before = RegReadString("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\RUVO", "app1");
  for (const Case& c : cases) {
    SignInDialog dialog;
    // The dialog must be shown, because a child of a hidden window never reports isVisible() as
    // true.
    dialog.show();
    dialog.eServer->setText(QString::fromUtf8(c.server));
    dialog.eLogin->setText(QString::fromUtf8(c.login));
    dialog.ePassword->setText(QString::fromUtf8(c.password));
    dialog.bSignIn->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.says;
    EXPECT_TRUE(dialog.lProblem->isVisible());
    EXPECT_EQ(dialog.lProblem->text(), QString::fromUtf8(c.says));
    EXPECT_EQ(ReadLoginHandover().server, "127.0.0.1");
    EXPECT_EQ(RegReadString("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\RUVO", "app1"), before);
  }
}

// Presses a button of the modal box once it is up; `button` is found by its text.
void PressInBox(const QString& button, QString* text, int* buttons) {
  // The opening call blocks until the box closes, so this one-shot timer runs inside the box's own
  // modal loop.
  QTimer::singleShot(50, [=] {
    // An ASSERT inside the lambda only leaves the lambda, not the test.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *text = box->text();
    *buttons = static_cast<int>(box->buttons().size());
    // The text and the button count are read before any click, and every button with a matching
    // text is clicked.
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == button) b->click();
    }
  });
}

TEST_F(ConsoleTest, NoLoginBoxKeepsItsTextAndOkStillEnds) {
  QString text;
  int buttons = 0;
  // The OK label comes from a throwaway QMessageBox, so it matches the platform's own wording for
  // OK.
  PressInBox(QMessageBox(QMessageBox::Warning, "", "", QMessageBox::Ok).button(QMessageBox::Ok)->text(),
             &text, &buttons);
  EXPECT_FALSE(ShowNoLoginBox(nullptr, QString::fromUtf8(kNoLoginText), QString::fromUtf8("프로그램 오류")));
  EXPECT_EQ(text, QString::fromUtf8(kNoLoginText));
  // Two buttons: OK and the sign-in button.
  EXPECT_EQ(buttons, 2);
}

TEST_F(ConsoleTest, NoLoginBoxSignInOpensTheDialog) {
  QString text;
  int buttons = 0;
  PressInBox(QString::fromUtf8(kSignInButtonText), &text, &buttons);
  // Then the dialog: filled in and signed in.
  QTimer::singleShot(300, [] {
    auto* dialog = qobject_cast<SignInDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->eServer->setText("10.9.8.7");
    dialog->ePassword->setText("pw");
    dialog->bSignIn->click();
  });
  EXPECT_TRUE(ShowNoLoginBox(nullptr, QString::fromUtf8(kNoLoginText), QString::fromUtf8("프로그램 오류")));
  EXPECT_EQ(ReadLoginHandover().server, "10.9.8.7");
}

TEST_F(ConsoleTest, SignedInFromTheNoLoginBoxTheConsoleStarts) {
  // With both values empty there is no login, so start-up shows the no-login box.
  SetString("SOFTWARE\\Microsoft\\RUVO", "app", "");
  SetString("SOFTWARE\\VX260\\MANAGER", "CTI_SERVER_IP_ADDRESS", "");
  // A successful sign-in from the box writes a full hand-over, and start-up goes on with it.
  signInFromBox_ = [] { return WriteLoginHandover({"10.1.2.3", "VT1001", "admin", "admin1234"}) == 0; };
  CreateAndShow();
  EXPECT_FALSE(terminated_);
  ASSERT_EQ(messages_.size(), 1u);
  // Messages are recorded as title and text joined by "|".
  EXPECT_EQ(messages_[0], std::string("프로그램 오류|") + kNoLoginText);
  ASSERT_NE(win_->frmIVR_Mon, nullptr);
  EXPECT_EQ(Globals().LoginId, "admin");
  EXPECT_EQ(Globals().LoginPassword, "admin1234");
  EXPECT_EQ(Globals().ServerHost, "10.1.2.3");
  EXPECT_EQ(Globals().CompanyId, "VT1001");
  // The running timer_LTC shows that start-up got past the login check.
  EXPECT_TRUE(win_->timer_LTC->isActive());
}

TEST_F(ConsoleTest, ABoxClosedWithoutSigningInEndsTheConsole) {
  SetString("SOFTWARE\\Microsoft\\RUVO", "app", "");
  // A false result ends the console: terminated_ is set and no monitor form is made.
  signInFromBox_ = [] { return false; };  // cancelled in the dialog
  CreateAndShow();
  EXPECT_TRUE(terminated_);
  EXPECT_EQ(win_->frmIVR_Mon, nullptr);
}

}  // namespace
}  // namespace vantrik
