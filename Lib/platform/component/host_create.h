// Creating objects in a host: from a class ID or ProgID through the registry to the module's
// file, its DllGetClassObject, the class factory and the new object.
//
// Each registry value is looked up in the user's HKEY_CLASSES_ROOT and, when it is not there,
// in the machine's (reg_keys.h): a module the administrator's package registered serves every
// user, and a user's own registration of a class takes precedence over it.
//
// The module is loaded once per process and stays loaded while any of its objects, factories
// or locks lives (module_loader.h). Failures: REGDB_E_CLASSNOTREG (ProgID or class ID not
// registered, or no InprocServer32 path), CO_E_DLLNOTFOUND (the file cannot be loaded; *error
// says why), CO_E_ERRORINDLL (no DllGetClassObject in it), CLASS_E_CLASSNOTAVAILABLE (the
// module does not serve the class), or what the factory answers.
#pragma once

#include <string>
#include <string_view>

#include "guid.h"
#include "object.h"
#include "unknown.h"

namespace component {

// The class ID a ProgID names: HKCR\<ProgID>\CLSID, or through its CurVer for a
// version-independent ProgID that names no class itself.
HRESULT ClassIdFromProgId(std::string_view prog_id, Guid* clsid);
// The module path registered for the class (HKCR\CLSID\{clsid}\InprocServer32), UTF-8.
HRESULT InprocServerPath(const Guid& clsid, std::string* path);

HRESULT GetClassObject(const Guid& clsid, Ref<ClassFactory>* factory, std::string* error = nullptr);
HRESULT CreateInstance(const Guid& clsid, Ref<Object>* object, std::string* error = nullptr);
// `name` is a class ID in braces or a ProgID.
HRESULT CreateInstance(std::string_view name, Ref<Object>* object, std::string* error = nullptr);

}  // namespace component
