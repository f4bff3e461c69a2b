// ObjectBase: what every Object of a module has in common - the reference count
// (the object deletes itself on the last Release and is counted as live for DllCanUnloadNow
// from construction to destruction), the event connections, the host site and look-ups in the
// type information. TableObject<D> adds Invoke through D's DispatchTable.
//
//   class Ctl : public component::TableObject<Ctl> {
//    public:
//     static const component::DispatchTable<Ctl>& Table();   // members (dispatch_table.h)
//     static const component::TypeInfo* Events();            // event interface, or nullptr
//     ...
//   };
//
// A class overrides Draw, Activate, WindowFd and PumpMessages when it has a picture or a
// window, GetVerbs and DoVerb when it has verbs, and calls SetModifiedFlag when a property
// changes. FireEvent checks an event against the event interface and converts its arguments
// before any sink sees it. A control whose host may release it from inside an event handler
// keeps a Ref to itself around the firing.
#pragma once

#include "dispatch_table.h"
#include "event_connections.h"
#include "object.h"

namespace component {

class ObjectBase : public Object {
 public:
  // Both type informations must outlive the object (usually function-local statics).
  ObjectBase(const TypeInfo* dispatch_info, const TypeInfo* event_info);
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;

  std::uint32_t AddRef() final;
  std::uint32_t Release() final;

  HRESULT GetIDsOfNames(std::string_view name, DispId* id) override;
  const TypeInfo* GetTypeInfo() override { return dispatch_info_; }
  const TypeInfo* GetEventInfo() override { return event_info_; }
  HRESULT Advise(EventSink* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;
  HRESULT SetSite(HostSite* site) override;
  HRESULT Draw(DrawContext* context, const Rect& bounds) override;
  HRESULT Activate(int width, int height) override;
  int WindowFd() override { return -1; }
  int PumpMessages() override { return 0; }
  HRESULT GetVerbs(std::vector<Verb>* verbs) override;
  HRESULT DoVerb(int id, const Rect& position) override;
  HRESULT IsDirty() override { return modified_ ? S_OK : S_FALSE; }

 protected:
  ~ObjectBase() override;

  // The host site, or null before SetSite.
  HostSite* site() const { return site_.get(); }

  // S_OK once every connected sink had the event; DISP_E_MEMBERNOTFOUND for an event that
  // the event interface does not have, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH or
  // DISP_E_OVERFLOW for arguments that do not fit it (nothing is delivered then).
  HRESULT FireEvent(DispId id, const Args& args);

  void SetModifiedFlag() { modified_ = true; }

 private:
  RefCount refs_;
  const TypeInfo* dispatch_info_;
  const TypeInfo* event_info_;
  EventConnections events_;
  Ref<HostSite> site_;
  bool modified_ = false;
};

template <class D>
class TableObject : public ObjectBase {
 public:
  TableObject() : ObjectBase(&D::Table().Info(), D::Events()) {}

  HRESULT Invoke(DispId id, InvokeKind kind, const Args& args, Variant* result,
                 std::size_t* arg_error) override {
    return D::Table().Invoke(static_cast<D&>(*this), id, kind, args, result, arg_error);
  }
};

}  // namespace component
