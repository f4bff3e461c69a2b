/*
 * Runs a channel-status exchange through QtConcurrent and reports its result through a watcher
 * owned by this object. busy_ refuses a second Start until the finished slot clears it.
 */
#include "chanstat/channel_poll.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace vantrik {

ChannelPoll::~ChannelPoll() {
  // The flag is set before waiting, so the worker's exchange, which reads it, can stop early.
  cancel_ = true;
  if (future_.isValid()) future_.waitForFinished();
}

bool ChannelPoll::Start(const ChanstatRequest& request, DoneFn done) {
  if (busy_) return false;
  busy_ = true;
  auto* watcher = new QFutureWatcher<ChanstatResult>(this);
  connect(watcher, &QFutureWatcher<ChanstatResult>::finished, this, [this, watcher, done] {
    const ChanstatResult result = watcher->result();
    watcher->deleteLater();
    busy_ = false;
    if (done) done(result);
  });
  std::atomic<bool>* cancel = &cancel_;
  future_ = QtConcurrent::run([request, cancel] { return ChanstatExchange(request, cancel); });
  watcher->setFuture(future_);
  return true;
}

}  // namespace vantrik
