/*
 * Creates the named control through the component runtime, checks its members, and wires it to a
 * Qt event loop. Create runs Connect before handing the wrapper out. Connect attaches a site that
 * draws nothing, subscribes an event sink, activates the control off screen, and watches its
 * window descriptor with a QSocketNotifier. Each readable signal runs Pump, which drains the
 * control's messages and emits roundDone. Put, Get and Call all go through Invoke, and the
 * destructor undoes Connect's steps in reverse.
 */
#include "kavlon_client.h"

#include <QSocketNotifier>

#include "host_call.h"
#include "host_create.h"
#include "module_loader.h"

namespace host {
namespace {

using component::HRESULT;
using component::Variant;

// The control draws nothing a host shows; it is given a size of its own, off screen,
// because its timer starts with its first size message.
constexpr int kHiddenWidth = 100;
constexpr int kHiddenHeight = 50;

// A site for a control nobody sees: it never draws, and a dialog it asks for (its about box)
// is answered at once, as a window on the control's thread could not be shown.
class HiddenSite final : public component::HostSite {
 public:
  // The count is shared by every holder; when Release brings it to zero the object deletes itself,
  // which is why the destructor is private.
  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override {
    const std::uint32_t left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }
  // Reports success without showing anything, so a control that waits on its dialog goes straight
  // on.
  HRESULT ShowModalDialog(std::u16string_view, std::u16string_view) override { return component::S_OK; }
  void Invalidate() override {}

 private:
  ~HiddenSite() override = default;
  component::RefCount refs_;
};

}  // namespace

std::unique_ptr<TKavlonClient> TKavlonClient::Create(const std::string& name, std::string* why) {
  component::Ref<component::Object> control;
  std::string error;
  const HRESULT hr = component::CreateInstance(name, &control, &error);
  if (component::Failed(hr)) {
    *why = (error.empty() ? std::string() : error + " ") + "(" + component::FormatResult(hr) + ")";
    return nullptr;
  }
  std::unique_ptr<TKavlonClient> client(new TKavlonClient(std::move(control)));
  // On failure the unique_ptr destroys the half-connected client, and its destructor takes back
  // whatever Connect had already set up.
  if (!client->Connect(why)) return nullptr;
  return client;
}

TKavlonClient::TKavlonClient(component::Ref<component::Object> control) : control_(std::move(control)) {}

TKavlonClient::~TKavlonClient() {
  // The notifier goes first so no activation can reach Pump while the control is being torn down;
  // it is still null if Connect stopped early.
  delete notifier_;
  if (control_) {
    // cookie_ is 0 until Advise has written one, so a client whose Advise never ran does not
    // unadvise.
    if (cookie_ != 0) control_->Unadvise(cookie_);
    control_->SetSite(nullptr);
    control_.reset();
  }
  // Runs after the last reference here is dropped, so the module can be let go once nothing else
  // holds it.
  component::FreeUnusedModules();
}

bool TKavlonClient::Connect(std::string* why) {
  if (!CheckMembers(control_.get(), why)) return false;
  site_ = component::Ref<component::HostSite>::Adopt(new HiddenSite());
  control_->SetSite(site_.get());
  // The sink calls back into this object; DecodeEvent filters what reaches Deliver, and events it
  // rejects are dropped.
  sink_ = component::MakeEventSink([this](component::DispId id, const component::Args& args) {
    ControlEvent event;
    if (DecodeEvent(id, args, &event)) Deliver(event);
  });
  HRESULT hr = control_->Advise(sink_.get(), &cookie_);
  if (component::Failed(hr)) {
    *why = "cannot connect to the control's events (" + component::FormatResult(hr) + ")";
    return false;
  }
  // The kHidden size is the control's first size message, which starts its timer.
  hr = control_->Activate(kHiddenWidth, kHiddenHeight);
  if (component::Failed(hr) || control_->WindowFd() < 0) {
    *why = "the control has no window to run its timer in (" + component::FormatResult(hr) + ")";
    return false;
  }
  // A negative descriptor was refused above, so the notifier always watches a real window.
  notifier_ = new QSocketNotifier(control_->WindowFd(), QSocketNotifier::Read);
  connect(notifier_, &QSocketNotifier::activated, this, &TKavlonClient::Pump);
  return true;
}

void TKavlonClient::Pump() {
  // Guards against a round arriving when no control is held.
  if (!control_) return;
  control_->PumpMessages();
  emit roundDone();
}

void TKavlonClient::Put(component::DispId id, Variant value) {
  // The Invoke result is not checked, so a refused put is silent.
  control_->Invoke(id, component::InvokeKind::kPropertyPut, {std::move(value)}, nullptr, nullptr);
}

Variant TKavlonClient::Get(component::DispId id) {
  Variant value;
  if (component::Failed(control_->Invoke(id, component::InvokeKind::kPropertyGet, {}, &value, nullptr))) {
    // Int turns this I4 into -1; Bytes gives an empty array because the value is not text.
    return Variant::I4(-1);
  }
  return value;
}

Variant TKavlonClient::Call(component::DispId id, const component::Args& args) {
  Variant result;
  if (component::Failed(control_->Invoke(id, component::InvokeKind::kMethod, args, &result, nullptr))) {
    return Variant::I4(-1);
  }
  return result;
}

}  // namespace host
