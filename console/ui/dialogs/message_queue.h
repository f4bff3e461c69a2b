// The agent window's message boxes, one at a time and in the order they were asked for.
//
// A message of the same kind as the one last asked for does not add a box: it takes over that
// box's text, whether the box is still waiting or already open. So a control that fails its
// automatic re-login every 30 s while the server refuses it shows one box with the latest
// text, not one more box per attempt; the operation log keeps every occurrence.
//
// A message that only informs (a login that succeeded) closes by itself after autoCloseMs;
// failures wait for OK. While the queue is held (the wallboard is up, and nobody may be at the
// wall to press OK) no box opens: failures wait for the release, messages that only inform
// are dropped (the operation log has them).
#pragma once

#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QMessageBox;
class QWidget;

namespace vantrik {

class MessageQueue {
 public:
  // `parent` owns the boxes (may be null).
  explicit MessageQueue(QWidget* parent);
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // `kind` groups repeats ("error:", "1:", ...). `closesItself`: the box needs no OK.
  void Post(const QString& kind, const QString& text, bool closesItself = false);
  // The open box was dismissed; the next one opens.
  void Closed();
  // Held: nothing opens until released; then the waiting boxes open one at a time.
  void Hold(bool held);
  bool Held() const { return held_; }

  bool Showing() const { return showing_; }
  std::size_t Waiting() const { return waiting_.size(); }
  // The box on screen when the default one is used; null otherwise.
  const QMessageBox* Box() const { return box_; }

  int autoCloseMs = 5000;

  // How a box opens and changes its text. By default a modal message box with the program's
  // title that calls Closed() when dismissed; tests record instead.
  std::function<void(const QString& text)> open;
  std::function<void(const QString& text)> retext;
  // How a box that closes by itself is taken away when `open` is set; Closed() follows.
  std::function<void()> close;

 private:
  struct Message {
    QString kind;
    QString text;
    bool closesItself = false;
  };
  void OpenNext();
  void OpenBox(const QString& text);
  void CloseByItself();

  QWidget* parent_;
  std::deque<Message> waiting_;
  bool showing_ = false;
  bool held_ = false;
  QString showingKind_;
  QMessageBox* box_ = nullptr;
  QTimer closeTimer_;
};

}  // namespace vantrik
