// The control's thirteen events as a host receives them: decoded once from the automation
// arguments into a ControlEvent (texts as CP949 bytes), and emitted as typed Qt signals.
//
// ControlEvents is the signal side shared by the two hosts of the control: TKavlonClient,
// which fires them on the control's own thread, and ControlThread, which fires the same
// signals on its caller's thread. A program connects to either the same way.
#pragma once

#include <QByteArray>
#include <QObject>

#include "object.h"

namespace host {

struct ControlEvent {
  component::DispId id = 0;  // host::Event
  int n1 = 0, n2 = 0, n3 = 0;  // the integer parameters in their order
  QByteArray text1, text2;     // the text parameters in their order, CP949
};

// False when the arguments do not fit the event (an event this host does not know, or too few
// arguments); *event is then left alone.
bool DecodeEvent(component::DispId id, const component::Args& args, ControlEvent* event);

class ControlEvents : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Emits `happened` and then the event's own signal.
  void Deliver(const ControlEvent& event);

 signals:
  void happened(const host::ControlEvent& event);
  // After the events of one round of the control's messages: the monitoring records of one
  // query arrive in one round.
  void roundDone();

  void RingBegin(int siEvent);
  void RingStop();
  void IVRData(int siEvent);
  void QueueAlarm(int siMode, int siQueueCount);
  void AgentState(int siMain, int siSub, int siState);
  void StatusUpdate();
  void RefreshComponent();
  void LocalOffhook();
  void LocalOnhook();
  void onInitializeEvent();
  void onLoginOk();
  void onLoginFail(int siErrorCode);
  void onAgentMonitoringData(const QByteArray& bstrAgentID, const QByteArray& bstrExtension,
                             int siCurrentState, int lStateKeepTime);
};

}  // namespace host
