#include "control_host/agent_control.h"

#include <QMetaObject>
#include <QThread>
#include <mutex>
#include <utility>
#include <vector>

#include "control_host/kavlon_client.h"

namespace vantrik {

// The way back to the GUI thread. The worker posts through it; once the AgentControl is gone
// it posts nothing, so a worker outliving it (stuck in a call) never reaches a dead object.
struct AgentControl::Relay {
  std::mutex lock;
  AgentControl* target = nullptr;

  template <typename Fn>
  void Post(Fn fn) {
    std::lock_guard<std::mutex> hold(lock);
    if (target == nullptr) return;
    AgentControl* t = target;
    QMetaObject::invokeMethod(t, [t, fn = std::move(fn)] { fn(t); }, Qt::QueuedConnection);
  }
};

// Lives on the control's thread and owns the control there.
class AgentControl::Worker : public QObject {
 public:
  explicit Worker(std::shared_ptr<Relay> relay) : relay_(std::move(relay)) {}

  void Start(const std::string& name, const ControlLogin& login) {
    std::string why;
    client_ = TKavlonClient::Create(name, &why);
    if (!client_) {
      relay_->Post([why](AgentControl* c) {
        if (c->createFailed) c->createFailed(why);
      });
      return;
    }
    Hook();
    client_->SetServerIP(login.serverIp);
    client_->SetServerPort(login.serverPort);
    client_->SetAgentID(login.agentId);
    client_->SetAgentPassword(login.agentPassword);
    client_->SetMasterServerSystemID(login.masterServerSystemId);
    client_->SetMSIID(login.msiId);
    const int r = client_->AdminLogin();
    const QByteArray rText = r < 0 ? client_->ErrorCodeToText(r) : QByteArray();
    Flush();
    relay_->Post([r, rText](AgentControl* c) {
      if (c->adminLoginDone) c->adminLoginDone(r, rText);
    });
    const int s = client_->StartAgentMonitoring(QByteArray(), QByteArray());
    const QByteArray sText = s < 0 ? client_->ErrorCodeToText(s) : QByteArray();
    Flush();
    relay_->Post([s, sText](AgentControl* c) {
      if (c->monitoringStarted) c->monitoringStarted(s, sText);
    });
  }

  // The control goes on its own thread, then the thread's loop ends.
  void Stop() {
    client_.reset();
    QThread::currentThread()->quit();
  }

 private:
  void Hook() {
    TKavlonClient* c = client_.get();
    connect(c, &TKavlonClient::onLoginOk, this, [this] {
      Flush();
      relay_->Post([](AgentControl* a) {
        if (a->loginOk) a->loginOk();
      });
    });
    connect(c, &TKavlonClient::onLoginFail, this, [this](int code) {
      Flush();
      const QByteArray text = client_->ErrorCodeToText(code);
      relay_->Post([code, text](AgentControl* a) {
        if (a->loginFail) a->loginFail(code, text);
      });
    });
    connect(c, &TKavlonClient::onAgentMonitoringData, this,
            [this](const QByteArray& id, const QByteArray& ext, int state, int keep) {
              pending_.push_back({id.toStdString(), ext.toStdString(), state, keep});
            });
    connect(c, &TKavlonClient::pumped, this, [this] { Flush(); });
  }

  // Hands the monitoring events gathered so far to the GUI thread as one batch.
  void Flush() {
    if (pending_.empty()) return;
    std::vector<AgentMonitoringEvent> batch;
    batch.swap(pending_);
    relay_->Post([batch = std::move(batch)](AgentControl* a) {
      if (a->monitoringData) a->monitoringData(batch);
    });
  }

  std::shared_ptr<Relay> relay_;
  std::unique_ptr<TKavlonClient> client_;
  std::vector<AgentMonitoringEvent> pending_;
};

AgentControl::AgentControl(QObject* parent)
    : QObject(parent), thread_(new QThread()), relay_(std::make_shared<Relay>()) {
  relay_->target = this;
  thread_->setObjectName(QStringLiteral("zepa_mon"));
  worker_ = new Worker(relay_);
  worker_->moveToThread(thread_);
  thread_->start();
}

AgentControl::~AgentControl() {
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
  static auto* abandoned = new std::vector<std::pair<QThread*, Worker*>>();
  abandoned->emplace_back(thread_, worker_);
}

void AgentControl::Start(const std::string& name, const ControlLogin& login) {
  if (started_) return;
  started_ = true;
  Worker* w = worker_;
  QMetaObject::invokeMethod(w, [w, name, login] { w->Start(name, login); }, Qt::QueuedConnection);
}

}  // namespace vantrik
