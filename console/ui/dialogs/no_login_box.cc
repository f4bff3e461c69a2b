/*
 * Shows a warning with an extra sign-in button; only that button runs the sign-in dialog, whose
 * result it returns.
 */
#include "ui/dialogs/no_login_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/dialogs/sign_in_dialog.h"

namespace vantrik {

bool ShowNoLoginBox(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  QPushButton* signIn = box.addButton(QString::fromUtf8(kSignInButtonText), QMessageBox::AcceptRole);
  signIn->setObjectName(QStringLiteral("bSignIn"));
  box.exec();
  // OK, or closing the box by any other means, returns false without signing in.
  if (box.clickedButton() != signIn) return false;
  return RunSignInDialog(parent);
}

}  // namespace vantrik
