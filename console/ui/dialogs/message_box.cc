/*
 * Shows modal, blocking message boxes with a single OK button.
 */
#include "ui/dialogs/message_box.h"

#include <QMessageBox>

#include "settings/app_texts.h"

namespace vantrik {
void ShowAppMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok);
  box.exec();
}

// Kept on top, since at start-up no window exists yet to be its parent.
void ShowStartWarning(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

}  // namespace vantrik
