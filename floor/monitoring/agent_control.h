// The console's administrator monitoring: the CTI client control on a thread of its own
// (host::ControlThread), created by its class ID, given the administrator's login, logged in,
// monitoring started, and its answers and events turned into the callbacks below.
//
// Nothing here waits for the CTI server: the calls run on the control's thread and come back
// to the GUI thread in the order they happened; the monitoring events of one round of the
// control's messages arrive together, in their order.
//
// The AgentControl owns the host and with it the control. Destroying it releases the control
// on its thread (which logs out) and waits kStopWaitMs for that; a thread still stuck in a
// call to a silent server then is left to end with the process, and reports nothing more.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agents/agent_state.h"
#include "control_thread.h"

namespace vantrik {

struct ControlLogin {
  QByteArray serverIp;  // CP949
  int serverPort = 49700;
  QByteArray agentId;
  QByteArray agentPassword;
  int masterServerSystemId = 1;
  int msiId = -1;
};

class AgentControl : public QObject {
  Q_OBJECT
 public:
  explicit AgentControl(QObject* parent = nullptr);
  ~AgentControl() override;

  // On the control's thread: create the control `name` (class ID or ProgID), set the six
  // properties, call AdminLogin, then StartAgentMonitoring with two empty texts whatever
  // AdminLogin answered. Once per object.
  //
  // While AdminLogin cannot reach the server (a console switched on before the CTI server),
  // it is called again every retryMs until it can, and StartAgentMonitoring once more after
  // it succeeds; the control's own re-login covers only sessions that were logged in once.
  // A login the server refuses is not tried again.
  void Start(const std::string& name, const ControlLogin& login);

  // The control's answer when the connection to the CTI server could not be made.
  static constexpr int kConnectToServerFail = -1031;
  // As the control's own re-login period.
  int retryMs = 30000;

  // Called on the GUI thread. A negative result comes with ErrorCodeToText of it.
  std::function<void(const std::string& why)> createFailed;
  std::function<void(int result, const QByteArray& text)> adminLoginDone;
  std::function<void(int result, const QByteArray& text)> monitoringStarted;
  std::function<void()> loginOk;
  std::function<void(int code, const QByteArray& text)> loginFail;
  std::function<void(const std::vector<AgentMonitoringEvent>& events)> monitoringData;

  // How long the destructor waits for the control to let go.
  static constexpr int kStopWaitMs = host::ControlThread::kStopWaitMs;

 private:
  struct Answer {
    int result;
    QByteArray text;
  };
  void Flush();
  void AdminLogin();
  void StartMonitoring();

  host::ControlThread* control_;
  ControlLogin login_;
  QTimer retry_;
  std::vector<AgentMonitoringEvent> round_;
  bool started_ = false;
  bool unreachable_ = false;  // the last AdminLogin could not reach the server
};

}  // namespace vantrik
