/*
 * Wraps a component-model control that is created by name. Connect looks up the dispatch IDs of
 * the control's properties and methods, and the IDs of three events. It then gives the control a
 * site that never draws, subscribes an event sink and activates the control off screen. A socket
 * notifier on the control's window descriptor runs Pump; events fired during a pump become Qt
 * signals, followed by pumped(). The typed setters and methods go through Put and Call, and texts
 * are converted between CP949 bytes and UTF-16.
 */
#include "control_host/kavlon_client.h"

#include <QSocketNotifier>

#include "codepage.h"
#include "host_call.h"
#include "host_create.h"
#include "module_loader.h"

namespace vantrik {
namespace {

using component::Args;
using component::DispId;
using component::HRESULT;
using component::Variant;

// The control has no visible role in the console; it is shown at a size of its own, off
// screen, because its timer starts with its first size message.
constexpr int kHiddenWidth = 100;
constexpr int kHiddenHeight = 50;

// A site for a control nobody sees: it never draws, and a dialog it asks for is answered at
// once (the console calls nothing that shows one).
class HiddenSite final : public component::HostSite {
 public:
  // Counts references to the site. The last Release deletes it, and the destructor is private, so
  // the site can only end that way.
  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override {
    const std::uint32_t left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }
  HRESULT ShowModalDialog(std::u16string_view, std::u16string_view) override { return component::S_OK; }
  void Invalidate() override {}

 private:
  ~HiddenSite() override = default;
  component::RefCount refs_;
};

// Passes the bytes by explicit length rather than up to a zero byte.
Variant Text(const QByteArray& cp949) {
  std::u16string utf16;
  platform::Cp949ToUtf16(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())), &utf16);
  return Variant::Text(std::move(utf16));
}

// Any variant that is not text gives an empty array. For example, after a failed Call,
// ErrorCodeToText sees I4(-1) and returns empty.
QByteArray Cp949(const Variant& v) {
  std::string out;
  if (v.type() == component::VarType::kText) platform::Utf16ToCp949(v.text_value(), &out);
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// A value that cannot be coerced to a 32-bit integer gives -1, the same value a failed Call
// yields.
int Number(const Variant& v) {
  Variant n;
  if (component::Failed(component::ChangeType(v, component::VarType::kI4, &n))) return -1;
  return n.i4_value();
}

}  // namespace

// Dispatch IDs filled once by Connect; they are all zero before it.
struct TKavlonClient::Ids {
  DispId serverIp = 0, serverPort = 0, agentId = 0, agentPassword = 0, masterServerSystemId = 0, msiId = 0;
  DispId adminLogin = 0, startAgentMonitoring = 0, errorCodeToText = 0;
  DispId loginOk = 0, loginFail = 0, monitoringData = 0;
};

// The reason reads "error (result)", or only "(result)" when no text came back. If Connect fails,
// the client is destroyed on return, and its destructor undoes what Connect had done.
std::unique_ptr<TKavlonClient> TKavlonClient::Create(const std::string& name, std::string* why) {
  component::Ref<component::Object> control;
  std::string error;
  const HRESULT hr = component::CreateInstance(name, &control, &error);
  if (component::Failed(hr)) {
    *why = (error.empty() ? std::string() : error + " ") + "(" + component::FormatResult(hr) + ")";
    return nullptr;
  }
  std::unique_ptr<TKavlonClient> client(new TKavlonClient(std::move(control)));
  if (!client->Connect(why)) return nullptr;
  return client;
}

TKavlonClient::TKavlonClient(component::Ref<component::Object> control)
    : control_(std::move(control)), ids_(std::make_unique<Ids>()) {}

// Deleting the notifier first stops further Pump calls. Unadvise runs only when Advise handed out
// a nonzero cookie. Unused modules are freed only after the last reference to the control is
// dropped.
TKavlonClient::~TKavlonClient() {
  delete notifier_;
  if (control_) {
    if (cookie_ != 0) control_->Unadvise(cookie_);
    control_->SetSite(nullptr);
    control_.reset();
  }
  component::FreeUnusedModules();
}

bool TKavlonClient::Connect(std::string* why) {
  const struct {
    const char* name;
    DispId* id;
  } members[] = {
      {"ServerIP", &ids_->serverIp},
      {"ServerPort", &ids_->serverPort},
      {"AgentID", &ids_->agentId},
      {"AgentPassword", &ids_->agentPassword},
      {"MasterServerSystemID", &ids_->masterServerSystemId},
      {"MSIID", &ids_->msiId},
      {"AdminLogin", &ids_->adminLogin},
      {"StartAgentMonitoring", &ids_->startAgentMonitoring},
      {"ErrorCodeToText", &ids_->errorCodeToText},
  };
  // Each of the nine names must resolve; the first that does not ends Connect with its name in
  // *why.
  for (const auto& m : members) {
    if (component::Failed(control_->GetIDsOfNames(m.name, m.id))) {
      *why = std::string("the control has no member ") + m.name;
      return false;
    }
  }
  const component::TypeInfo* events = control_->GetEventInfo();
  const component::MemberInfo* ok = events != nullptr ? events->FindByName("onLoginOk") : nullptr;
  const component::MemberInfo* fail = events != nullptr ? events->FindByName("onLoginFail") : nullptr;
  const component::MemberInfo* data = events != nullptr ? events->FindByName("onAgentMonitoringData") : nullptr;
  if (ok == nullptr || fail == nullptr || data == nullptr) {
    *why = "the control does not fire the login and monitoring events";
    return false;
  }
  ids_->loginOk = ok->id;
  ids_->loginFail = fail->id;
  ids_->monitoringData = data->id;

  site_ = component::Ref<component::HostSite>::Adopt(new HiddenSite());
  control_->SetSite(site_.get());
  // The sink calls back into this object, which is why the destructor unadvises it before the
  // object goes.
  sink_ = component::MakeEventSink([this](DispId id, const Args& args) { OnEvent(id, args); });
  HRESULT hr = control_->Advise(sink_.get(), &cookie_);
  if (component::Failed(hr)) {
    *why = "cannot connect to the control's events (" + component::FormatResult(hr) + ")";
    return false;
  }
  hr = control_->Activate(kHiddenWidth, kHiddenHeight);
  // A success with no window descriptor also fails, since there would be nothing to watch.
  if (component::Failed(hr) || control_->WindowFd() < 0) {
    *why = "the control has no window to run its timer in (" + component::FormatResult(hr) + ")";
    return false;
  }
  // The notifier has no Qt parent and is deleted by the destructor. Each time the descriptor
  // becomes readable, Pump runs.
  notifier_ = new QSocketNotifier(control_->WindowFd(), QSocketNotifier::Read);
  connect(notifier_, &QSocketNotifier::activated, this, &TKavlonClient::Pump);
  return true;
}

void TKavlonClient::Pump() {
  if (!control_) return;
  control_->PumpMessages();
  // Emitted after PumpMessages returns, so every signal from this round's events comes before it.
  emit pumped();
}

// Events with other IDs or too few arguments are dropped without a signal; a code or state that is
// not numeric arrives as -1.
void TKavlonClient::OnEvent(DispId id, const Args& args) {
  if (id == ids_->loginOk) {
    emit onLoginOk();
  } else if (id == ids_->loginFail && args.size() >= 1) {
    emit onLoginFail(Number(args[0]));
  } else if (id == ids_->monitoringData && args.size() >= 4) {
    emit onAgentMonitoringData(Cp949(args[0]), Cp949(args[1]), Number(args[2]), Number(args[3]));
  }
}

void TKavlonClient::Put(DispId id, Variant value) {
  control_->Invoke(id, component::InvokeKind::kPropertyPut, {std::move(value)}, nullptr, nullptr);
}

Variant TKavlonClient::Call(DispId id, const Args& args) {
  Variant result;
  if (component::Failed(control_->Invoke(id, component::InvokeKind::kMethod, args, &result, nullptr))) {
    return Variant::I4(-1);
  }
  return result;
}

void TKavlonClient::SetServerIP(const QByteArray& cp949) { Put(ids_->serverIp, Text(cp949)); }
void TKavlonClient::SetServerPort(int port) { Put(ids_->serverPort, Variant::I4(port)); }
void TKavlonClient::SetAgentID(const QByteArray& cp949) { Put(ids_->agentId, Text(cp949)); }
void TKavlonClient::SetAgentPassword(const QByteArray& cp949) { Put(ids_->agentPassword, Text(cp949)); }
void TKavlonClient::SetMasterServerSystemID(int id) { Put(ids_->masterServerSystemId, Variant::I4(id)); }
void TKavlonClient::SetMSIID(int id) { Put(ids_->msiId, Variant::I4(id)); }

int TKavlonClient::AdminLogin() { return Number(Call(ids_->adminLogin, {})); }

int TKavlonClient::StartAgentMonitoring(const QByteArray& groupId, const QByteArray& acdGroupDn) {
  return Number(Call(ids_->startAgentMonitoring, {Text(groupId), Text(acdGroupDn)}));
}

// For example, 70000 is cut to 4464. A failed call or a non-text answer gives an empty array.
QByteArray TKavlonClient::ErrorCodeToText(int code) {
  // The parameter is 16-bit; a wider code is cut to it, as a typed caller's conversion does.
  return Cp949(Call(ids_->errorCodeToText, {Variant::I2(static_cast<std::int16_t>(code))}));
}

}  // namespace vantrik
