#include "ui/dialogs/message_queue.h"

#include <QMessageBox>

#include "settings/app_texts.h"

namespace vantrik {

MessageQueue::~MessageQueue() {
  if (box_ != nullptr) {
    QObject::disconnect(box_, nullptr, nullptr, nullptr);
    box_->deleteLater();
  }
}

void MessageQueue::Post(const QString& kind, const QString& text) {
  if (!waiting_.empty() && waiting_.back().kind == kind) {
    waiting_.back().text = text;
    return;
  }
  if (waiting_.empty() && showing_ && showingKind_ == kind) {
    if (retext) retext(text);
    else if (box_ != nullptr) box_->setText(text);
    return;
  }
  waiting_.push_back({kind, text});
  if (!showing_) OpenNext();
}

void MessageQueue::Closed() {
  showing_ = false;
  box_ = nullptr;
  OpenNext();
}

void MessageQueue::OpenNext() {
  if (showing_ || waiting_.empty()) return;
  Message next = std::move(waiting_.front());
  waiting_.pop_front();
  showing_ = true;
  showingKind_ = next.kind;
  if (open) open(next.text);
  else OpenBox(next.text);
}

// Window-modal without a nested event loop: the monitoring goes on behind the box.
void MessageQueue::OpenBox(const QString& text) {
  box_ = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent_);
  box_->setAttribute(Qt::WA_DeleteOnClose);
  box_->setWindowModality(Qt::ApplicationModal);
  QObject::connect(box_, &QMessageBox::finished, [this] { Closed(); });
  box_->open();
}

}  // namespace vantrik
