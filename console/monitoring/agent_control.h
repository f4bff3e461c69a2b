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
  void Start(const std::string& name, const ControlLogin& login);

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
  void Flush();

  host::ControlThread* control_;
  std::vector<AgentMonitoringEvent> round_;
  bool started_ = false;
};

}  // namespace vantrik
