#include "ui/dialogs/message_box.h"

#include <QMessageBox>

#include "settings/app_texts.h"

namespace vantrik {
namespace {

std::function<QWidget*()>& Host() {
  static std::function<QWidget*()> host;
  return host;
}

}  // namespace

void SetBoxHost(std::function<QWidget*()> host) { Host() = std::move(host); }

QWidget* BoxHost() { return Host() ? Host()() : nullptr; }

void ShowAppMessage(const QString& text) {
  if (QWidget* over = BoxHost()) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok);
  box.exec();
}

void ShowStartWarning(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

}  // namespace vantrik
