/*
 * Implements the behaviour every module object shares: construction and destruction bracket the
 * module's live-object count, Release deletes the object when its count reaches zero, and the
 * remaining defaults answer as an object without picture, window or verbs would. Name look-up and
 * FireEvent both consult the type information given to the constructor. FireEvent hands
 * EventConnections only arguments already converted to the event's declared types.
 */
#include "object_base.h"

#include "module_state.h"

namespace component {

ObjectBase::ObjectBase(const TypeInfo* dispatch_info, const TypeInfo* event_info)
    : dispatch_info_(dispatch_info), event_info_(event_info) {
  ModuleObjectCreated();
}

ObjectBase::~ObjectBase() { ModuleObjectDestroyed(); }

std::uint32_t ObjectBase::AddRef() { return refs_.Increment(); }

std::uint32_t ObjectBase::Release() {
  std::uint32_t left = refs_.Decrement();
  // Only the local `left` is read after the delete, because the object's members are gone by then.
  if (left == 0) delete this;
  return left;
}

HRESULT ObjectBase::GetIDsOfNames(std::string_view name, DispId* id) {
  if (id == nullptr) return E_POINTER;
  // A null dispatch information answers DISP_E_UNKNOWNNAME for every name.
  const MemberInfo* m = dispatch_info_ == nullptr ? nullptr : dispatch_info_->FindByName(name);
  if (m == nullptr) return DISP_E_UNKNOWNNAME;
  *id = m->id;
  return S_OK;
}

HRESULT ObjectBase::Advise(EventSink* sink, std::uint32_t* cookie) { return events_.Advise(sink, cookie); }

HRESULT ObjectBase::Unadvise(std::uint32_t cookie) { return events_.Unadvise(cookie); }

HRESULT ObjectBase::SetSite(HostSite* site) {
  site_ = Ref<HostSite>(site);
  return S_OK;
}

HRESULT ObjectBase::Draw(DrawContext*, const Rect&) { return E_NOTIMPL; }

HRESULT ObjectBase::Activate(int, int) { return E_NOTIMPL; }

HRESULT ObjectBase::GetVerbs(std::vector<Verb>* verbs) {
  if (verbs == nullptr) return E_POINTER;
  verbs->clear();
  return S_OK;
}

HRESULT ObjectBase::DoVerb(int, const Rect&) { return OLEOBJ_E_NOVERBS; }

HRESULT ObjectBase::FireEvent(DispId id, const Args& args) {
  const MemberInfo* event = event_info_ == nullptr ? nullptr : event_info_->FindById(id);
  if (event == nullptr || event->kind != MemberKind::kMethod) return DISP_E_MEMBERNOTFOUND;
  if (args.size() != event->params.size()) return DISP_E_BADPARAMCOUNT;
  // Conversion fills a separate list, and every argument is converted before Fire, so one failing
  // argument keeps the event from all sinks; e.g. a two-argument event whose slot 1 does not
  // convert returns that HRESULT.
  Args converted(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    HRESULT hr = ChangeType(args[i], event->params[i].type, &converted[i]);
    if (Failed(hr)) return hr;
  }
  events_.Fire(id, converted);
  return S_OK;
}

}  // namespace component
