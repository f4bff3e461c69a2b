// TKavlonClient, the console's wrapper of the CTI client control: typed properties and methods
// over the control's dispatch interface, its three events as Qt signals, and its message
// window pumped from the Qt event loop of the thread that created the wrapper.
//
// Everything here belongs to that thread: create, call and destroy the wrapper there. Texts
// cross as CP949 bytes (QByteArray); the control's automation texts are UTF-16, converted
// here. The wrapper owns its reference to the control; destroying it disconnects the events,
// takes the site back and lets the module go once nothing else uses it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>

#include "object.h"

class QSocketNotifier;

namespace vantrik {

class TKavlonClient : public QObject {
  Q_OBJECT
 public:
  // The control's registered class ID.
  static constexpr const char* kClassId = "{6D93F0B2-57A1-4C8E-9B3D-A41E6F2C0857}";

  // Creates the control named by a class ID in braces or a ProgID, shows it off-screen and
  // connects its events. Null with *why (the reason and result code) when it cannot be made.
  static std::unique_ptr<TKavlonClient> Create(const std::string& name, std::string* why);
  ~TKavlonClient() override;

  // Properties. A put the control refuses is ignored, as the console has nothing to add.
  void SetServerIP(const QByteArray& cp949);
  void SetServerPort(int port);
  void SetAgentID(const QByteArray& cp949);
  void SetAgentPassword(const QByteArray& cp949);
  void SetMasterServerSystemID(int id);
  void SetMSIID(int id);

  // Methods; a call the control refuses answers as the control's own failure would (-1).
  int AdminLogin();
  int StartAgentMonitoring(const QByteArray& groupId, const QByteArray& acdGroupDn);
  QByteArray ErrorCodeToText(int code);

 signals:
  void onLoginOk();
  void onLoginFail(int siErrorCode);
  void onAgentMonitoringData(const QByteArray& bstrAgentID, const QByteArray& bstrExtension,
                             int siCurrentState, int lStateKeepTime);
  // After each round of the control's messages: the events of one round belong together.
  void pumped();

 private:
  explicit TKavlonClient(component::Ref<component::Object> control);
  bool Connect(std::string* why);
  void OnEvent(component::DispId id, const component::Args& args);
  void Pump();
  void Put(component::DispId id, component::Variant value);
  component::Variant Call(component::DispId id, const component::Args& args);

  component::Ref<component::Object> control_;
  component::Ref<component::HostSite> site_;
  component::Ref<component::EventSink> sink_;
  std::uint32_t cookie_ = 0;
  QSocketNotifier* notifier_ = nullptr;
  struct Ids;
  std::unique_ptr<Ids> ids_;
};

}  // namespace vantrik
