#include "monitoring/agent_control.h"

#include <utility>

namespace vantrik {

AgentControl::AgentControl(QObject* parent)
    : QObject(parent), control_(new host::ControlThread(QStringLiteral("zepa_mon"), this)) {
  using host::ControlThread;
  connect(control_, &ControlThread::createFailed, this, [this](const QString& why) {
    if (createFailed) createFailed(why.toStdString());
  });
  connect(control_, &ControlThread::onLoginOk, this, [this] {
    Flush();
    if (loginOk) loginOk();
  });
  // The failure's text is the control's own; asking for it keeps the event's place, as every
  // result comes back in the order of the calls.
  connect(control_, &ControlThread::onLoginFail, this, [this](int code) {
    Flush();
    control_->Run([code](host::TKavlonClient& c) { return c.ErrorCodeToText(code); },
                  [this, code](const QByteArray& text) {
                    if (loginFail) loginFail(code, text);
                  });
  });
  connect(control_, &ControlThread::onAgentMonitoringData, this,
          [this](const QByteArray& id, const QByteArray& ext, int state, int keep) {
            round_.push_back({id.toStdString(), ext.toStdString(), state, keep});
          });
  connect(control_, &ControlThread::roundDone, this, &AgentControl::Flush);
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &AgentControl::AdminLogin);
}

// The control is let go first, while the callbacks it could still reach are alive.
AgentControl::~AgentControl() { delete control_; }

// Hands the monitoring events of the round so far to the window as one batch.
void AgentControl::Flush() {
  if (round_.empty()) return;
  std::vector<AgentMonitoringEvent> batch;
  batch.swap(round_);
  if (monitoringData) monitoringData(batch);
}

void AgentControl::Start(const std::string& name, const ControlLogin& login) {
  if (started_) return;
  started_ = true;
  login_ = login;
  control_->Create(name);
  AdminLogin();
  StartMonitoring();
}

void AgentControl::AdminLogin() {
  control_->Run(
      [login = login_](host::TKavlonClient& c) {
        c.SetServerIP(login.serverIp);
        c.SetServerPort(login.serverPort);
        c.SetAgentID(login.agentId);
        c.SetAgentPassword(login.agentPassword);
        c.SetMasterServerSystemID(static_cast<std::int16_t>(login.masterServerSystemId));
        c.SetMSIID(static_cast<std::int16_t>(login.msiId));
        const int r = c.AdminLogin();
        return Answer{r, r < 0 ? c.ErrorCodeToText(r) : QByteArray()};
      },
      [this](const Answer& a) {
        Flush();
        const bool wasUnreachable = unreachable_;
        unreachable_ = a.result == kConnectToServerFail;
        if (adminLoginDone) adminLoginDone(a.result, a.text);
        if (unreachable_) {
          retry_.start(retryMs);
        } else if (wasUnreachable && a.result >= 0) {
          StartMonitoring();  // the first one ran while there was no session
        }
      });
}

void AgentControl::StartMonitoring() {
  control_->Run(
      [](host::TKavlonClient& c) {
        const int s = c.StartAgentMonitoring(QByteArray(), QByteArray());
        return Answer{s, s < 0 ? c.ErrorCodeToText(s) : QByteArray()};
      },
      [this](const Answer& a) {
        Flush();
        if (monitoringStarted) monitoringStarted(a.result, a.text);
      });
}

}  // namespace vantrik
