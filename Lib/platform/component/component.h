// The component layer: in-process objects in shared-library modules, created by class ID or
// ProgID through the registry store and called through a dispatch interface.
//
// A MODULE (a SHARED library target passed to component_module() in CMake):
//   1. Each class derives from TableObject<Self> and declares its members once:
//        static const DispatchTable<Self>& Table();   // Property / ReadOnlyProperty / Method
//        static const TypeInfo* Events();             // events: TypeInfo + MethodMember, or null
//      Member functions take and return bool, std::int16_t, std::int32_t, std::u16string
//      (or void); Invoke converts arguments to those types first (variant.h rules), and
//      reports DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH / DISP_E_MEMBERNOTFOUND itself.
//      Events go out with FireEvent(dispid, {Variant::I2(1), ...}) to every advised sink.
//      Override Draw (paint through the DrawContext), and Activate / WindowFd / PumpMessages
//      for a windowed control; site() is the host's HostSite (modal dialogs, Invalidate).
//   2. The module describes itself in a ModuleInfo (type library with its interfaces, classes
//      with ProgID, type name, control flags, categories and a create function returning
//      `new Self`) and writes COMPONENT_MODULE_ENTRY_POINTS(DescribeModule) once. That defines
//      the four exported entry points; registration writes HKEY_CLASSES_ROOT (registration.h).
//
// A HOST:
//      Ref<Object> ctl;
//      CreateInstance("Lib.Class.1", &ctl, &why);          // or a class ID "{...}" / Guid
//      PutProperty(ctl.get(), "ServerIP", Variant::Text(u"10.0.0.1"));
//      CallMethod(ctl.get(), "adminlogin", {}, &result);     // names fold ASCII case
//      ctl->Invoke(dispid, InvokeKind::kMethod, args, &result, &bad_arg);
//      ctl->GetTypeInfo()->members();                        // DISPID, kind, name, params, type
//      Ref<EventSink> sink = MakeEventSink([](DispId id, const Args& a) { ... });
//      ctl->Advise(sink.get(), &cookie);   ...   ctl->Unadvise(cookie);
//      ctl->SetSite(site); ctl->Activate(w, h); poll ctl->WindowFd(); ctl->PumpMessages();
//      ctl.reset(); FreeUnusedModules();                     // the module goes once unused
//
// Ownership: every interface is reference counted (unknown.h); a pointer handed out is
// already counted for the receiver, Ref<T> holds one. Variants own their values. Type
// information belongs to the object and lives as long as it. Nothing throws; every call
// answers an HRESULT (result.h).
#pragma once

#include "dispatch.h"
#include "dispatch_table.h"
#include "entry_points.h"
#include "guid.h"
#include "host_call.h"
#include "host_create.h"
#include "module_entry.h"
#include "module_info.h"
#include "module_loader.h"
#include "module_state.h"
#include "object.h"
#include "object_base.h"
#include "registration.h"
#include "result.h"
#include "site.h"
#include "typeinfo.h"
#include "unknown.h"
#include "variant.h"
