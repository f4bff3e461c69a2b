// The web board's server side (board_server.h) as the console's thread holds it: a Qt object
// on that thread which owns the network thread (board_net.h), hands it the board's bytes, and
// carries its log lines, its requests for the full state and its viewer count back to the
// console's event loop. Made by the module's entry point, or directly by the tests and the
// bench, which link it in.
#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>

#include "web/board_server.h"

namespace vantrik {

class BoardNet;

class BoardServerImpl : public QObject, public BoardServer {
  Q_OBJECT
 public:
  explicit BoardServerImpl(const BoardServerOptions& options);
  ~BoardServerImpl() override;

  int Start(std::string* error) override;
  void Broadcast(const QByteArray& message) override;
  void StateChanged() override;
  // The viewers as the console's thread has heard of them.
  int Viewers() const override { return viewers_; }
  int Port() const override;
  void SetDocument(const std::string& path, int status, const QByteArray& type, const QByteArray& body,
                   bool open) override;
  BoardTraffic Traffic() const override;
  // How many connections the board holds at most (its descriptors' share included).
  int ConnectionCap() const;

 private:
  void GiveState();

  BoardServerOptions options_;
  std::unique_ptr<BoardNet> net_;
  int viewers_ = 0;
};

}  // namespace vantrik
