/*
 * Shows the queue's messages one box at a time. Post merges a message into the last waiting box or
 * the open one when the kind matches, and otherwise queues it. Closed and Hold(false) open the
 * next message through OpenNext.
 */
#include "ui/dialogs/message_queue.h"

#include <QMessageBox>

#include "settings/app_texts.h"

namespace vantrik {

MessageQueue::MessageQueue(QWidget* parent) : parent_(parent) {
  closeTimer_.setSingleShot(true);
  QObject::connect(&closeTimer_, &QTimer::timeout, [this] { CloseByItself(); });
}

// Disconnects the open box first so its finished() can no longer reach Closed() on a destroyed
// queue, then has Qt delete it later.
MessageQueue::~MessageQueue() {
  if (box_ != nullptr) {
    QObject::disconnect(box_, nullptr, nullptr, nullptr);
    box_->deleteLater();
  }
}

void MessageQueue::Post(const QString& kind, const QString& text, bool closesItself) {
  // While held, a self-closing message is dropped outright; a failure still queues and opens on
  // release.
  if (held_ && closesItself) return;
  if (!waiting_.empty() && waiting_.back().kind == kind) {
    waiting_.back().text = text;
    return;
  }
  // The open box takes the new text only when nothing is waiting; otherwise the message queues
  // behind the waiting ones, which keeps the order.
  if (waiting_.empty() && showing_ && showingKind_ == kind) {
    if (retext) retext(text);
    else if (box_ != nullptr) box_->setText(text);
    // Only a running timer is restarted, so a failure box, which never started one, never begins
    // to close by itself.
    if (closeTimer_.isActive()) closeTimer_.start(autoCloseMs);  // the new text gets its time
    return;
  }
  waiting_.push_back({kind, text, closesItself});
  if (!showing_) OpenNext();
}

void MessageQueue::Closed() {
  closeTimer_.stop();
  showing_ = false;
  box_ = nullptr;
  OpenNext();
}

void MessageQueue::CloseByItself() {
  if (!showing_) return;
  if (box_ != nullptr) {
    // done() emits finished(), which calls Closed(); returning here keeps Closed() from running
    // twice.
    box_->done(QMessageBox::Ok);  // finished() calls Closed()
    return;
  }
  if (close) close();
  Closed();
}

void MessageQueue::Hold(bool held) {
  held_ = held;
  if (!held_) OpenNext();
}

void MessageQueue::OpenNext() {
  if (showing_ || held_ || waiting_.empty()) return;
  Message next = std::move(waiting_.front());
  waiting_.pop_front();
  showing_ = true;
  showingKind_ = next.kind;
  if (open) open(next.text);
  else OpenBox(next.text);
  // open may already have led to Closed(), for example through a test recorder, so the timer
  // starts only while the box still counts as showing.
  if (next.closesItself && showing_) closeTimer_.start(autoCloseMs);
}

// Modal without a nested event loop: the monitoring goes on behind the box.
void MessageQueue::OpenBox(const QString& text) {
  box_ = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent_);
  box_->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box_, &QMessageBox::finished, [this] { Closed(); });
  box_->open();  // modal to the console's window
}

}  // namespace vantrik
