// The agent window's message boxes, one at a time and in the order they were asked for.
//
// A message of the same kind as the one last asked for does not add a box: it takes over that
// box's text, whether the box is still waiting or already open. So a control that fails its
// automatic re-login every 30 s while the server refuses it shows one box with the latest
// text, not one more box per attempt; the operation log keeps every occurrence.
#pragma once

#include <QString>
#include <deque>
#include <functional>

class QMessageBox;
class QWidget;

namespace vantrik {

class MessageQueue {
 public:
  // `parent` owns the boxes (may be null).
  explicit MessageQueue(QWidget* parent) : parent_(parent) {}
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // `kind` groups repeats ("error:", "1:", ...).
  void Post(const QString& kind, const QString& text);
  // The open box was dismissed; the next one opens.
  void Closed();

  bool Showing() const { return showing_; }
  std::size_t Waiting() const { return waiting_.size(); }

  // How a box opens and changes its text. By default a modal message box with the program's
  // title that calls Closed() when dismissed; tests record instead.
  std::function<void(const QString& text)> open;
  std::function<void(const QString& text)> retext;

 private:
  struct Message {
    QString kind;
    QString text;
  };
  void OpenNext();
  void OpenBox(const QString& text);

  QWidget* parent_;
  std::deque<Message> waiting_;
  bool showing_ = false;
  QString showingKind_;
  QMessageBox* box_ = nullptr;
};

}  // namespace vantrik
