// The sign-in dialog: server and port, agent ID, password and extension, each checked as the
// command line checks it before anything reaches the control. The password field shows
// bullets and its text is handed on once and cleared.
#pragma once

#include <QDialog>

#include "session/desk_memory.h"
#include "session/desk_session.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace desk {

class SignInDialog : public QDialog {
  Q_OBJECT
 public:
  SignInDialog(const RememberedSignIn& last, QWidget* parent = nullptr);

  // Checks the fields; on success fills *out and *remember and clears the password field.
  bool Take(SignInData* out, RememberedSignIn* remember);

 signals:
  void signInAsked();

 private:
  QLineEdit* server_;
  QSpinBox* port_;
  QLineEdit* agent_;
  QLineEdit* password_;
  QLineEdit* extension_;
  QLabel* problem_;
};

}  // namespace desk
