// The four functions every module exports, as the host looks them up with dlsym. They are
// extern "C" so that their names are exactly these; the types are shared by both sides.
#pragma once

#include "guid.h"
#include "object.h"
#include "result.h"

namespace component {

using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
// *factory gets a class factory with one reference for the caller, or
// CLASS_E_CLASSNOTAVAILABLE when the module does not serve `clsid`.
using DllGetClassObjectFn = HRESULT (*)(const Guid* clsid, ClassFactory** factory);
// S_OK when no object, class factory or server lock of the module is alive, else S_FALSE.
using DllCanUnloadNowFn = HRESULT (*)();

inline constexpr char kDllRegisterServer[] = "DllRegisterServer";
inline constexpr char kDllUnregisterServer[] = "DllUnregisterServer";
inline constexpr char kDllGetClassObject[] = "DllGetClassObject";
inline constexpr char kDllCanUnloadNow[] = "DllCanUnloadNow";

}  // namespace component
