// The sign-in dialog of `vantrik --sign-in` and of the no-login box: the CTI server's address,
// the company ID, the administrator's login ID and password, written as the login hand-over
// the console reads at start (settings/login_handover.h). It says where the operation log
// goes. The dialog owns its widgets; the fields are checked as the scripted sign-in checks
// them (settings/sign_in_request.h), and nothing is written until all pass.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrik {

class SignInDialog : public QDialog {
  Q_OBJECT
 public:
  // The fields start with the hand-over already in the registry, the password empty.
  explicit SignInDialog(QWidget* parent = nullptr);

  // Checks the fields, writes the hand-over and accepts; on a refusal the dialog stays, with
  // the reason under the fields and the focus on the field at fault.
  void bSignInClick();

  QLineEdit* eServer;
  QLineEdit* eCompany;
  QLineEdit* eLogin;
  QLineEdit* ePassword;
  QLabel* lProblem;   // the reason of the last refusal
  QLabel* lLogPlace;  // where the operation log goes
  QPushButton* bSignIn;
};

// Shows the dialog modally. True when it wrote the hand-over.
bool RunSignInDialog(QWidget* parent);

}  // namespace vantrik
