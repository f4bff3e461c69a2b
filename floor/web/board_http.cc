#include "web/board_http.h"

#include <QFile>
#include <QMetaObject>

#include "web/board_net.h"

namespace vantrik {

BoardServerImpl::BoardServerImpl(const BoardServerOptions& options) : options_(options) {}

BoardServerImpl::~BoardServerImpl() {
  // The network thread stops before this object goes, so nothing it posts outlives it.
  net_.reset();
}

int BoardServerImpl::Port() const { return net_ != nullptr ? net_->Port() : 0; }

int BoardServerImpl::ConnectionCap() const { return net_ != nullptr ? net_->ConnectionCap() : 0; }

int BoardServerImpl::Start(std::string* error) {
  QByteArray page;
  QFile file(QStringLiteral(":/vantrik/web/board.html"));
  if (file.open(QIODevice::ReadOnly)) page = file.readAll();
  // The hooks run on the network thread and only post to this one.
  BoardNetHooks hooks;
  hooks.log = [this](const std::string& line) {
    QMetaObject::invokeMethod(this, [this, line] {
      if (options_.log) options_.log(line);
    }, Qt::QueuedConnection);
  };
  hooks.wantState = [this] { QMetaObject::invokeMethod(this, [this] { GiveState(); }, Qt::QueuedConnection); };
  hooks.viewers = [this](int n) { QMetaObject::invokeMethod(this, [this, n] { viewers_ = n; }, Qt::QueuedConnection); };
  auto net = std::make_unique<BoardNet>(options_, hooks, page);
  const int started = net->Start(error);
  if (started != kBoardStarted) return started;
  net_ = std::move(net);
  return kBoardStarted;
}

void BoardServerImpl::GiveState() {
  // Reading the state may send the changes gathered so far to the viewers already there;
  // those go to the network thread first, and the new viewers get them in the state.
  if (net_ == nullptr) return;
  const unsigned long long generation = net_->Generation();
  const QByteArray state = options_.fullState ? options_.fullState() : QByteArray();
  net_->SetState(state, generation);
}

void BoardServerImpl::SetDocument(const std::string& path, int status, const QByteArray& type,
                                  const QByteArray& body, bool open) {
  if (net_ != nullptr) net_->SetDocument(path, status, type, body, open);
}

BoardTraffic BoardServerImpl::Traffic() const { return net_ != nullptr ? net_->Traffic() : BoardTraffic{}; }

void BoardServerImpl::StateChanged() {
  if (net_ != nullptr) net_->StateChanged();
}

void BoardServerImpl::Broadcast(const QByteArray& message) {
  if (net_ != nullptr) net_->Broadcast(message);
}

}  // namespace vantrik
