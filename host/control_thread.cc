#include "control_thread.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace host {

// The way back to the caller's thread. The worker posts through it; once the ControlThread is
// gone it posts nothing, so a worker outliving it (stuck in a call) never reaches a dead
// object.
struct ControlThread::Relay {
  std::mutex lock;
  ControlThread* target = nullptr;

  void Post(std::function<void(ControlThread*)> fn) {
    std::lock_guard<std::mutex> hold(lock);
    if (target == nullptr) return;
    ControlThread* t = target;
    QMetaObject::invokeMethod(t, [t, fn = std::move(fn)] { fn(t); }, Qt::QueuedConnection);
  }
};

// Lives on the control's thread and owns the control there.
class ControlThread::Worker : public QObject {
 public:
  explicit Worker(std::shared_ptr<Relay> relay) : relay_(std::move(relay)) {}

  void Create(const std::string& name) {
    std::string why;
    client_ = TKavlonClient::Create(name, &why);
    if (!client_) {
      const QString text = QString::fromStdString(why);
      relay_->Post([text](ControlThread* t) { emit t->createFailed(text); });
      return;
    }
    connect(client_.get(), &ControlEvents::happened, this,
            [this](const ControlEvent& e) { events_.push_back(e); });
    connect(client_.get(), &ControlEvents::roundDone, this, [this] { Flush(true); });
    relay_->Post([](ControlThread* t) {
      t->created_ = true;
      emit t->created();
    });
  }

  void Run(const std::function<void(TKavlonClient&)>& work, std::function<void()> back) {
    if (!client_) {
      relay_->Post([](ControlThread* t) { --t->pending_; });
      return;
    }
    work(*client_);
    // What the server sent while the call waited (a command's own state event among it) was
    // posted to the control's window; it is delivered now, so that it comes back ahead of the
    // result, in the order the server sent them, and not after a later command's result.
    client_->PumpNow();
    Flush(false);
    relay_->Post([back = std::move(back)](ControlThread* t) {
      --t->pending_;
      if (back) back();
    });
  }

  // The control goes on its own thread, then the thread's loop ends.
  void Stop() {
    client_.reset();
    QThread::currentThread()->quit();
  }

 private:
  // Hands the events gathered so far to the caller's thread in one piece; a round of the
  // control's messages that fired nothing costs the caller's thread nothing.
  void Flush(bool roundDone) {
    if (events_.empty()) return;
    std::vector<ControlEvent> batch;
    batch.swap(events_);
    relay_->Post([batch = std::move(batch), roundDone](ControlThread* t) {
      for (const ControlEvent& e : batch) t->Deliver(e);
      if (roundDone) emit t->roundDone();
    });
  }

  std::shared_ptr<Relay> relay_;
  std::unique_ptr<TKavlonClient> client_;
  std::vector<ControlEvent> events_;
};

ControlThread::ControlThread(const QString& threadName, QObject* parent)
    : ControlEvents(parent), thread_(new QThread()), relay_(std::make_shared<Relay>()) {
  relay_->target = this;
  thread_->setObjectName(threadName);
  worker_ = new Worker(relay_);
  worker_->moveToThread(thread_);
  thread_->start();
}

ControlThread::~ControlThread() {
  {
    std::lock_guard<std::mutex> hold(relay_->lock);
    relay_->target = nullptr;
  }
  Worker* w = worker_;
  QMetaObject::invokeMethod(w, [w] { w->Stop(); }, Qt::QueuedConnection);
  if (thread_->wait(kStopWaitMs)) {
    delete worker_;
    delete thread_;
    return;
  }
  // The thread is inside a call that has not come back. Destroying a running thread would
  // abort the program, so it and its worker are kept, reachable, until the process ends; the
  // call's end lets the thread finish by itself.
  LeftThreads().emplace_back(thread_, worker_);
  EndAtOnceAtExit();
}

std::vector<std::pair<QThread*, ControlThread::Worker*>>& ControlThread::LeftThreads() {
  static auto* left = new std::vector<std::pair<QThread*, Worker*>>();
  return *left;
}

bool ControlThread::EndLeftThreads(int ms) {
  QElapsedTimer waited;
  waited.start();
  auto& left = LeftThreads();
  while (!left.empty()) {
    const auto [thread, worker] = left.back();
    if (!thread->wait(static_cast<unsigned long>(std::max<qint64>(0, ms - waited.elapsed())))) return false;
    delete worker;
    delete thread;
    left.pop_back();
  }
  return true;
}

// A thread left inside a call would still be running while the process's end tears down the
// libraries it is inside (the control module's log and locks among them), and could crash
// there. Once one is left, the process's end skips that tear-down: output is flushed and the
// process ends with the status it was given.
void ControlThread::EndAtOnceAtExit() {
  static const bool registered = [] {
    on_exit([](int status, void*) {
      std::fflush(nullptr);
      _exit(status);
    }, nullptr);
    return true;
  }();
  (void)registered;
}

void ControlThread::Create(const std::string& name) {
  if (createAsked_) return;
  createAsked_ = true;
  Worker* w = worker_;
  QMetaObject::invokeMethod(w, [w, name] { w->Create(name); }, Qt::QueuedConnection);
}

void ControlThread::Enqueue(std::function<void(TKavlonClient&)> work, std::function<void()> back) {
  ++pending_;
  Worker* w = worker_;
  QMetaObject::invokeMethod(
      w, [w, work = std::move(work), back = std::move(back)]() mutable { w->Run(work, std::move(back)); },
      Qt::QueuedConnection);
}

}  // namespace host
