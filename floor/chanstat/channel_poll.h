// Runs one channel-status exchange on a worker thread and hands the outcome back on the GUI
// thread. At most one exchange per object runs at a time; destroying the object cancels the
// one in flight and waits for its worker.
#pragma once

#include <QFuture>
#include <QObject>
#include <atomic>
#include <functional>

#include "chanstat/chanstat_exchange.h"

namespace vantrik {

class ChannelPoll : public QObject {
  Q_OBJECT
 public:
  using DoneFn = std::function<void(const ChanstatResult&)>;
  explicit ChannelPoll(QObject* parent = nullptr) : QObject(parent) {}
  ~ChannelPoll() override;

  // False (and nothing started) while an exchange is still running.
  bool Start(const ChanstatRequest& request, DoneFn done);
  bool Busy() const { return busy_; }

 private:
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  QFuture<ChanstatResult> future_;
};

}  // namespace vantrik
