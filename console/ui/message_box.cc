/*
 * Shows the text in a modal box that blocks until OK is pressed.
 */
#include "ui/message_box.h"

#include <QMessageBox>

#include "settings/app_texts.h"

namespace vantrik {

void ShowAppMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok);
  box.exec();
}

}  // namespace vantrik
