// The interfaces between a host and a module's objects:
//   EventSink     - implemented by the host; the object calls it for each event it fires.
//   Object        - what a class factory creates: dispatch, events, host site, drawing, the
//                   control's window (activation and message pumping), verbs and the
//                   modified state.
//   ClassFactory  - what a module's DllGetClassObject hands out for one class.
// All are reference counted (unknown.h); nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch.h"
#include "site.h"

namespace component {

class EventSink : public Unknown {
 public:
  // `id` is the event's DISPID in the object's event interface; `args` are already of the
  // declared parameter types, in declaration order. The answer is ignored by the object.
  virtual HRESULT OnEvent(DispId id, const Args& args) = 0;
};

// An action a host offers for an object in its menus, by number; the name carries the "&" of
// its access key.
struct Verb {
  int id;
  std::u16string name;
  friend bool operator==(const Verb&, const Verb&) = default;
};
inline constexpr int kVerbPrimary = 0;      // the object's main action (a control's Edit)
inline constexpr int kVerbProperties = -7;  // show the object's property pages

class Object : public Dispatch {
 public:
  // The event (source) interface; null for a class that fires none. Owned like GetTypeInfo.
  virtual const TypeInfo* GetEventInfo() = 0;
  // Connects a sink; the object keeps a reference until Unadvise. *cookie identifies the
  // connection (never 0). Unadvise of an unknown cookie gives CONNECT_E_NOCONNECTION. A sink
  // that Unadvises from inside an event is safe: the event still in flight reaches those
  // that were connected when it was fired.
  virtual HRESULT Advise(EventSink* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

  // Hands the control its host site (null takes it back).
  virtual HRESULT SetSite(HostSite* site) = 0;
  // Paints the control into `bounds` of `context`.
  virtual HRESULT Draw(DrawContext* context, const Rect& bounds) = 0;

  // The control's window, as a windowed control sees it. The host shows it with its size
  // (the control then receives its first size message), watches WindowFd() in its own event
  // loop and calls PumpMessages() when it is readable, so that timers, posted messages and
  // the events they fire run on the host's thread. Objects without a window answer E_NOTIMPL
  // and -1.
  virtual HRESULT Activate(int width, int height) = 0;
  virtual int WindowFd() = 0;
  virtual int PumpMessages() = 0;

  // The verbs the object offers, in menu order; none gives an empty list.
  virtual HRESULT GetVerbs(std::vector<Verb>* verbs) = 0;
  // Carries out a verb for the object where the host has it (`position`, in the host's
  // coordinates). OLEOBJ_E_NOVERBS from an object without verbs, OLEOBJ_E_INVALIDVERB for
  // a number it does not offer.
  virtual HRESULT DoVerb(int id, const Rect& position) = 0;

  // S_OK when a property was set since the object was created, S_FALSE when none was. No
  // object of ours saves its properties, so nothing makes it clean again.
  virtual HRESULT IsDirty() = 0;
};

class ClassFactory : public Unknown {
 public:
  // A new object with one reference counted for the caller.
  virtual HRESULT CreateInstance(Object** out) = 0;
  // Keeps the module loaded without an object alive (true), or stops doing so (false).
  virtual HRESULT LockServer(bool lock) = 0;
};

}  // namespace component
