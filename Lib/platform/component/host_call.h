// Conveniences for a host calling an object by member name, and an event sink made from a
// function. Names are looked up with GetIDsOfNames (ASCII case folded) and then invoked by
// DISPID, so a host that calls a member often may keep the DISPID and call Invoke itself.
#pragma once

#include <functional>
#include <string_view>

#include "object.h"

namespace component {

// DISP_E_UNKNOWNNAME for a name the object does not have; otherwise what Invoke answers.
HRESULT CallMethod(Dispatch* object, std::string_view name, const Args& args, Variant* result,
                   std::size_t* arg_error = nullptr);
HRESULT GetProperty(Dispatch* object, std::string_view name, Variant* value);
HRESULT PutProperty(Dispatch* object, std::string_view name, const Variant& value);

// A sink that calls `handler` for every event; the handler runs on the thread that fired the
// event (the host's, when it pumps the control's window).
using EventHandler = std::function<void(DispId id, const Args& args)>;
Ref<EventSink> MakeEventSink(EventHandler handler);

}  // namespace component
