/*
 * Dispatches by member name through a lookup followed by Invoke, and wraps a std::function in a
 * reference-counted EventSink.
 */
#include "host_call.h"

namespace component {
namespace {

class FunctionSink final : public EventSink {
 public:
  explicit FunctionSink(EventHandler handler) : handler_(std::move(handler)) {}
  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override {
    std::uint32_t left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }
  HRESULT OnEvent(DispId id, const Args& args) override {
    // An empty handler makes the sink do nothing while still answering S_OK.
    if (handler_) handler_(id, args);
    return S_OK;
  }

 private:
  // Private, so the sink can only be destroyed by Release reaching zero.
  ~FunctionSink() override = default;
  RefCount refs_;
  EventHandler handler_;
};

HRESULT InvokeByName(Dispatch* object, std::string_view name, InvokeKind kind, const Args& args,
                     Variant* result, std::size_t* arg_error) {
  if (object == nullptr) return E_POINTER;
  DispId id = 0;
  // A failed lookup is returned unchanged and Invoke is never reached.
  if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
  return object->Invoke(id, kind, args, result, arg_error);
}

}  // namespace

HRESULT CallMethod(Dispatch* object, std::string_view name, const Args& args, Variant* result,
                   std::size_t* arg_error) {
  return InvokeByName(object, name, InvokeKind::kMethod, args, result, arg_error);
}

HRESULT GetProperty(Dispatch* object, std::string_view name, Variant* value) {
  // A property get passes no arguments.
  return InvokeByName(object, name, InvokeKind::kPropertyGet, {}, value, nullptr);
}

HRESULT PutProperty(Dispatch* object, std::string_view name, const Variant& value) {
  // The new value travels as the only argument; no result or argument-error slot is requested.
  return InvokeByName(object, name, InvokeKind::kPropertyPut, {value}, nullptr, nullptr);
}

Ref<EventSink> MakeEventSink(EventHandler handler) {
  return Ref<EventSink>::Adopt(new FunctionSink(std::move(handler)));
}

}  // namespace component
